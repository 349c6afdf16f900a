"""A "vexhost lmtp" process for the end-to-end tests and the benchmark.

LmtpServer starts the server on a Unix socket inside a Home's folder, waits
for its "listening on" line, and stops it with SIGTERM (killing it if it
does not stop in time, so a failing test never leaves it running).
"""

import os
import re
import select
import signal
import socket
import subprocess
import time

START_TIMEOUT = 60
STOP_TIMEOUT = 60


class LmtpServer:
    """One vexhost lmtp serving a Home."""

    def __init__(self, home, *args, socket_path=None, env=None):
        self.home = home
        self.socket_path = socket_path or os.path.join(home.top, "lmtp.sock")
        self.argv = [home.vexhost, "lmtp", "--home", home.path,
                     "--listen", self.socket_path, *args]
        self.proc = subprocess.Popen(
            self.argv, env=env or home.env, stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.stderr = b""
        self._wait_listening()

    def _wait_listening(self):
        deadline = time.monotonic() + START_TIMEOUT
        fd = self.proc.stderr.fileno()
        # The whole line: it may arrive in pieces.
        while not re.search(rb"(^|\n)listening on [^\n]*\n", self.stderr):
            left = deadline - time.monotonic()
            if left <= 0 or self.proc.poll() is not None:
                self.kill()
                raise AssertionError("vexhost lmtp did not start: %r"
                                     % self.stderr.decode(errors="replace"))
            ready, _, _ = select.select([fd], [], [], left)
            if ready:
                chunk = os.read(fd, 4096)
                if not chunk:
                    continue
                self.stderr += chunk

    def connect(self, timeout=120):
        """A raw socket to the server."""
        sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        sock.settimeout(timeout)
        sock.connect(self.socket_path)
        return sock

    def stop(self):
        """SIGTERM, then the exit code; the rest of standard error is kept."""
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
        try:
            out, err = self.proc.communicate(timeout=STOP_TIMEOUT)
        except subprocess.TimeoutExpired:
            self.kill()
            raise AssertionError("vexhost lmtp did not stop on SIGTERM")
        self.stdout = out
        self.stderr += err
        return self.proc.returncode

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.communicate()


class Conversation:
    """LMTP over a raw socket: lines out, replies in (multi-line replies whole)."""

    def __init__(self, sock):
        self.sock = sock
        self.buffer = b""

    def send(self, data):
        self.sock.sendall(data)

    def line(self):
        while b"\r\n" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise EOFError("connection closed; unread: %r" % self.buffer)
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\r\n", 1)
        return line.decode("ascii")

    def reply(self):
        """(code, [texts]) of the next reply."""
        texts = []
        while True:
            line = self.line()
            texts.append(line[4:])
            if line[3:4] != "-":
                return int(line[:3]), texts

    def code(self):
        return self.reply()[0]

    def closed(self):
        """True when the server closed the connection (after what it sent)."""
        try:
            return self.sock.recv(1) == b""
        except ConnectionResetError:
            return True
