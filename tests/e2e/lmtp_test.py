"""vexhost lmtp: a mail server's LMTP conversations with the long-running
intake, through Python's smtplib.LMTP and raw sockets.  Every message must
reach the module as deliver hands it over (one reply queued per request and
recipient), one reply per recipient after the data, and nothing may be
delivered or left behind for a message that was refused or cut off.

usage: lmtp_test.py VEXHOST EXAMPLES_DIR [unittest options]
"""

import collections
import os
import re
import signal
import smtplib
import socket
import subprocess
import sys
import threading
import time
import unittest

from lmtp_server import Conversation, LmtpServer
from vexhost_home import Home, addlist_body, message

VEXHOST = None
EXAMPLES = None

ADMIN = "admin@example.com"
LIST_MANAGER = "listmanager@example.com"
CREATED = re.compile(rb"    Created list (l\d{3})@example\.com\.")


class LmtpTestCase(unittest.TestCase):

    def setUp(self):
        self.home = Home(VEXHOST, EXAMPLES)
        self.addCleanup(self.home.cleanup)

    def serve(self, *args):
        server = LmtpServer(self.home, *args)
        self.addCleanup(server.kill)
        return server

    def conversation(self, server):
        """A raw conversation past the greeting and LHLO."""
        talk = Conversation(server.connect())
        self.addCleanup(talk.sock.close)
        self.assertEqual(talk.code(), 220)
        talk.send(b"LHLO test.example\r\n")
        self.assertEqual(talk.code(), 250)
        return talk

    def tmp_files(self):
        return os.listdir(os.path.join(self.home.path, "tmp"))

    def wait_tmp_empty(self):
        deadline = time.monotonic() + 30
        while self.tmp_files() and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(self.tmp_files(), [])

    def example(self, name):
        with open(os.path.join(EXAMPLES, name), "rb") as f:
            return f.read()


class ConversationTest(LmtpTestCase):

    def test_one_reply_per_recipient(self):
        server = self.serve()
        client = smtplib.LMTP(server.socket_path)
        self.addCleanup(client.close)
        code, features = client.ehlo("test.example")
        self.assertEqual(code, 250)
        for feature in ("PIPELINING", "ENHANCEDSTATUSCODES", "8BITMIME", "SIZE 10485760"):
            self.assertIn(feature.encode(), features.split(b"\n"))
        self.assertEqual(client.mail(ADMIN)[0], 250)
        self.assertEqual(client.rcpt(LIST_MANAGER)[0], 250)
        self.assertEqual(client.rcpt("listmanager@example.org")[0], 250)
        # A recipient that is no address is refused at once and gets no reply after the data.
        self.assertEqual(client.rcpt("not an address")[0], 553)
        first = client.data(self.example("good_addlist.eml"))
        second = client.getreply()
        self.assertEqual(first, (250, b"2.0.0 <listmanager@example.com> delivered"))
        self.assertEqual(second, (250, b"2.0.0 <listmanager@example.org> delivered"))
        replies = self.home.new_replies()
        self.assertEqual(len(replies), 2)
        self.assertEqual(sum(b"Created list sales@example.com." in r for r in replies), 1)

        # The same message again (a mail server retrying after a lost
        # reply): answered 250, and no reply is queued a second time.
        self.assertEqual(client.mail(ADMIN)[0], 250)
        self.assertEqual(client.rcpt(LIST_MANAGER)[0], 250)
        self.assertEqual(client.data(self.example("good_addlist.eml"))[0], 250)
        self.assertEqual(self.home.new_replies(), [])
        self.assertEqual(client.quit()[0], 221)
        self.assertEqual(self.tmp_files(), [])
        self.assertEqual(server.stop(), 0)
        self.assertEqual(server.stdout, b"")

    def test_pipelined_commands(self):
        server = self.serve()
        talk = Conversation(server.connect())
        self.addCleanup(talk.sock.close)
        talk.send(b"LHLO test.example\r\n"
                  b"MAIL FROM:<admin@example.com> BODY=8BITMIME SIZE=300\r\n"
                  b"RCPT TO:<listmanager@example.com>\r\n"
                  b"RCPT TO:<>\r\n"
                  b"RCPT TO:<listmanager@example.net> NOTIFY=NEVER\r\n"
                  b"DATA\r\n")
        codes = [talk.code() for _ in range(7)]
        self.assertEqual(codes, [220, 250, 250, 250, 501, 555, 354])
        # The data, its end and the next commands in one write; a dot-stuffed
        # line reaches the module unstuffed.
        body = message(["password demo-only-Tq83vLx", "..stuffed line"])
        talk.send(body + b".\r\nNOOP\r\nRSET\r\nQUIT\r\n")
        self.assertEqual(talk.reply(), (250, ["2.0.0 <listmanager@example.com> delivered"]))
        self.assertEqual([talk.code() for _ in range(3)], [250, 250, 221])
        self.assertTrue(talk.closed())
        replies = self.home.new_replies()
        self.assertEqual(len(replies), 1)
        self.assertIn(b"Invalid format for List Manager Message.", replies[0])

    def test_commands_out_of_order(self):
        server = self.serve()
        talk = Conversation(server.connect())
        self.addCleanup(talk.sock.close)
        self.assertEqual(talk.code(), 220)
        cases = [
            (b"MAIL FROM:<admin@example.com>", 503),   # before LHLO
            (b"HELO test.example", 500),               # SMTP's greeting is not LMTP's
            (b"LHLO", 501),
            (b"LHLO test.example", 250),
            (b"RCPT TO:<listmanager@example.com>", 503),
            (b"DATA", 503),
            (b"MAIL FROM:<not an address>", 553),
            (b"MAIL FROM:<admin@example.com> SIZE=x", 501),
            (b"MAIL FROM:admin@example.com", 501),
            (b"MAIL FROM:<>", 250),
            (b"MAIL FROM:<admin@example.com>", 503),
            (b"DATA", 503),                            # no recipient taken
            (b"VRFY admin", 502),
            (b"BDAT 10 LAST", 502),
            (b"STARTTLS", 500),
            (b"HELP", 214),
            (b"RSET", 250),
            (b"QUIT", 221),
        ]
        for line, code in cases:
            with self.subTest(line=line):
                talk.send(line + b"\r\n")
                self.assertEqual(talk.code(), code)

    def test_message_over_the_size_limit(self):
        self.home.run("setting", "set", "example.com\\\\MaxRequestSize", "2000")
        server = self.serve()
        talk = self.conversation(server)
        # Declared too large: refused before the data.
        talk.send(b"MAIL FROM:<admin@example.com> SIZE=2001\r\n")
        self.assertEqual(talk.reply(), (552, ["5.3.4 message larger than 2000 bytes"]))
        # Not declared: read to its end, then refused for each recipient.
        talk.send(b"MAIL FROM:<admin@example.com>\r\nRCPT TO:<listmanager@example.com>\r\n"
                  b"RCPT TO:<listmanager@example.org>\r\nDATA\r\n")
        self.assertEqual([talk.code() for _ in range(4)], [250, 250, 250, 354])
        body = message(addlist_body("big", members=["<m%04d@example.org>" % i for i in range(200)]))
        self.assertGreater(len(body), 2000)
        talk.send(body + b".\r\n")
        self.assertEqual(talk.reply()[0], 552)
        self.assertEqual(talk.reply()[0], 552)
        self.assertEqual(self.home.new_replies(), [])
        self.assertNotIn("example.com\\big\\Type", self.home.settings())
        self.assertEqual(self.tmp_files(), [])
        # The limit counts what is delivered: one that fits still goes.
        talk.send(b"MAIL FROM:<admin@example.com> SIZE=200\r\nRCPT TO:<listmanager@example.com>\r\nDATA\r\n")
        self.assertEqual([talk.code() for _ in range(3)], [250, 250, 354])
        talk.send(message(addlist_body("small")) + b".\r\n")
        self.assertEqual(talk.code(), 250)
        self.assertEqual(len(self.home.new_replies()), 1)

    def test_client_leaves_mid_data(self):
        server = self.serve()
        talk = self.conversation(server)
        talk.send(b"MAIL FROM:<admin@example.com>\r\nRCPT TO:<listmanager@example.com>\r\nDATA\r\n")
        self.assertEqual([talk.code() for _ in range(3)], [250, 250, 354])
        body = message(addlist_body("cut"))
        talk.send(body[:len(body) // 2])
        time.sleep(0.2)
        talk.sock.close()
        # The partial message is dropped: no reply, no list, no spool file.
        self.wait_tmp_empty()
        self.assertEqual(self.home.new_replies(), [])
        self.assertEqual(self.home.events(), [])
        self.assertEqual(self.home.account_dirs(), [])
        # And the server goes on serving.
        talk = self.conversation(server)
        talk.send(b"NOOP\r\n")
        self.assertEqual(talk.code(), 250)

    def test_bare_lf_line_ends(self):
        server = self.serve()
        talk = self.conversation(server)
        talk.send(b"NOOP\n")
        self.assertEqual(talk.reply(), (500, ["5.5.2 bare LF: end lines with CR LF"]))
        talk.send(b"MAIL FROM:<admin@example.com>\r\nRCPT TO:<listmanager@example.com>\r\n"
                  b"RCPT TO:<listmanager@example.org>\r\nDATA\r\n")
        self.assertEqual([talk.code() for _ in range(4)], [250, 250, 250, 354])
        # "<LF>.<LF>" does not end the data; only "<CR><LF>.<CR><LF>" does,
        # and a message with a bare LF is refused for every recipient.
        body = message(addlist_body("bare"), newline="\n")
        talk.send(body + b".\nRSET\n")
        talk.send(b"\r\n.\r\n")
        for recipient in ("listmanager@example.com", "listmanager@example.org"):
            self.assertEqual(talk.reply(),
                             (554, ["5.6.0 <%s> bare LF in the message: lines end with CR LF" % recipient]))
        talk.send(b"NOOP\r\n")
        self.assertEqual(talk.code(), 250)
        self.assertEqual(self.home.new_replies(), [])
        self.assertEqual(self.home.account_dirs(), [])
        self.assertEqual(self.tmp_files(), [])

    def test_lines_over_the_limit(self):
        self.home.run("setting", "set", "LmtpLineLimit", "200")
        server = self.serve()
        talk = self.conversation(server)
        talk.send(b"NOOP " + b"x" * 5000 + b"\r\nNOOP\r\n")
        self.assertEqual(talk.reply(), (500, ["5.5.2 line too long"]))
        self.assertEqual(talk.code(), 250)
        cases = [
            ("exactly the limit", 200, 250),
            ("one over", 201, 554),
            ("far over", 100000, 554),
        ]
        for name, length, code in cases:
            with self.subTest(case=name):
                talk.send(b"MAIL FROM:<admin@example.com>\r\nRCPT TO:<listmanager@example.com>\r\nDATA\r\n")
                self.assertEqual([talk.code() for _ in range(3)], [250, 250, 354])
                body = message(["password demo-only-Tq83vLx", "y" * length])
                talk.send(body + b".\r\n")
                self.assertEqual(talk.code(), code)
                self.assertEqual(len(self.home.new_replies()), 1 if code == 250 else 0)
        self.assertEqual(self.tmp_files(), [])

    def test_connections_over_the_limit_are_turned_away(self):
        server = self.serve("--connections", "1")
        first = self.conversation(server)
        second = Conversation(server.connect())
        self.addCleanup(second.sock.close)
        self.assertEqual(second.reply()[0], 421)
        self.assertTrue(second.closed())
        first.send(b"QUIT\r\n")
        self.assertEqual(first.code(), 221)

    def test_idle_connection_times_out(self):
        self.home.run("setting", "set", "LmtpIdleTimeout", "1")
        server = self.serve()
        talk = self.conversation(server)
        self.assertEqual(talk.reply(), (421, ["4.4.2 %s timeout, closing" % socket.gethostname()]))
        self.assertTrue(talk.closed())


class ConcurrencyTest(LmtpTestCase):

    REQUESTS = 200
    CONNECTIONS = 8

    def test_addlist_from_concurrent_connections(self):
        server = self.serve("--connections", str(self.CONNECTIONS), "--threads", "4")
        names = ["l%03d" % i for i in range(self.REQUESTS)]
        results = {}
        errors = []

        def client(share):
            try:
                lmtp = smtplib.LMTP(server.socket_path)
                lmtp.ehlo("test.example")
                for name in share:
                    members = ["<%s-a@example.org>" % name]
                    lmtp.mail(ADMIN)
                    lmtp.rcpt(LIST_MANAGER)
                    results[name] = lmtp.data(message(addlist_body(name, members=members)))
                lmtp.quit()
            except Exception as error:  # reported below, with the thread's share
                errors.append((share[0], error))

        threads = [threading.Thread(target=client, args=(names[i::self.CONNECTIONS],))
                   for i in range(self.CONNECTIONS)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(errors, [])
        self.assertEqual({name: code for name, (code, _) in results.items()},
                         {name: 250 for name in names})

        replies = self.home.new_replies()
        self.assertEqual(len(replies), self.REQUESTS)
        created = collections.Counter()
        for raw in replies:
            match = CREATED.search(raw)
            self.assertIsNotNone(match, raw)
            created[match.group(1).decode()] += 1
        self.assertEqual(sorted(created), names)
        self.assertEqual(set(created.values()), {1})
        self.assertEqual(collections.Counter(code for _, code, _ in self.home.events()),
                         {3350: self.REQUESTS})
        settings = self.home.settings()
        self.assertEqual(sorted(k for k, v in settings.items() if k.endswith("\\Type") and v == "8"),
                         sorted("example.com\\%s\\Type" % n for n in names))
        self.assertEqual(self.tmp_files(), [])
        self.assertEqual(server.stop(), 0)


class LifeTest(LmtpTestCase):

    def test_sigterm_finishes_the_delivery_in_progress(self):
        # A submission command that takes its time: the delivery is still
        # running (the reply being handed on) when SIGTERM arrives.
        started = os.path.join(self.home.top, "submit-started")
        script = os.path.join(self.home.top, "slow-submit")
        with open(script, "w") as f:
            f.write("#!/bin/sh\ntouch '%s'\nsleep 2\ncat >/dev/null\nexit 0\n" % started)
        os.chmod(script, 0o700)
        self.home.run("setting", "set", "SubmitCommand", script)
        server = self.serve()
        idle = self.conversation(server)
        talk = self.conversation(server)
        talk.send(b"MAIL FROM:<admin@example.com>\r\nRCPT TO:<listmanager@example.com>\r\nDATA\r\n")
        self.assertEqual([talk.code() for _ in range(3)], [250, 250, 354])
        talk.send(self.example("good_addlist.eml").replace(b"\n", b"\r\n") + b".\r\n")
        deadline = time.monotonic() + 60
        while not os.path.exists(started) and time.monotonic() < deadline:
            time.sleep(0.02)
        self.assertTrue(os.path.exists(started))
        server.proc.send_signal(signal.SIGTERM)
        self.assertEqual(talk.reply(), (250, ["2.0.0 <listmanager@example.com> delivered"]))
        self.assertEqual(talk.reply()[0], 421)
        self.assertEqual(idle.reply()[0], 421)
        self.assertEqual(server.stop(), 0)
        # The reply was handed on: it moved to cur/.
        cur = os.listdir(os.path.join(self.home.path, "outbox", "cur"))
        self.assertEqual(len(cur), 1)
        self.assertEqual(self.home.outbox(), [])
        self.assertFalse(os.path.exists(server.socket_path))
        self.assertIn((2, 3350, "ListManager addlist sales@example.com"), self.home.events())
        self.assertEqual(self.home.settings().get("example.com\\sales\\Type"), "8")

    def test_addresses_beyond_loopback_are_refused(self):
        cases = ["0.0.0.0:2403", "192.0.2.1:2403", "[::]:2403", "localhost:2403", "lmtp.sock"]
        for address in cases:
            with self.subTest(address=address):
                done = self.home.run("lmtp", "--listen", address, check=False)
                self.assertEqual(done.returncode, 64)
                self.assertIn(b"--listen " + address.encode(), done.stderr)

    def test_loopback_tcp(self):
        probe = socket.socket()
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
        probe.close()
        server = LmtpServer(self.home, socket_path="127.0.0.1:%d" % port)
        self.addCleanup(server.kill)
        self.assertIn(b"listening on 127.0.0.1:%d" % port, server.stderr)
        client = smtplib.LMTP("127.0.0.1", port)
        self.addCleanup(client.close)
        self.assertEqual(client.ehlo("test.example")[0], 250)
        self.assertEqual(client.noop()[0], 250)
        client.quit()
        self.assertEqual(server.stop(), 0)

    def test_socket_activation(self):
        path = os.path.join(self.home.top, "activated.sock")
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        listener.bind(path)
        listener.listen(8)
        read_end, write_end = os.pipe()
        argv = [VEXHOST, "lmtp", "--home", self.home.path]
        pid = os.fork()
        if pid == 0:  # the child becomes vexhost with the socket as fd 3, as systemd starts it
            try:
                os.dup2(write_end, 2)
                listening = os.dup(listener.fileno())  # above 3, whatever 3 was
                os.dup2(listening, 3, inheritable=True)
                env = dict(self.home.env, LISTEN_FDS="1", LISTEN_PID=str(os.getpid()))
                os.execve(VEXHOST, argv, env)
            finally:
                os._exit(127)
        os.close(write_end)
        listener.close()

        def reap():
            try:
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass
        self.addCleanup(reap)
        with os.fdopen(read_end, "rb") as err:
            self.assertIn(b"listening on", err.readline())
            client = smtplib.LMTP(path)
            self.assertEqual(client.ehlo("test.example")[0], 250)
            client.quit()
            os.kill(pid, signal.SIGTERM)
            _, status = os.waitpid(pid, 0)
        self.assertTrue(os.WIFEXITED(status))
        self.assertEqual(os.WEXITSTATUS(status), 0)
        # systemd owns the socket file: it stays.
        self.assertTrue(os.path.exists(path))


def main():
    global VEXHOST, EXAMPLES
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    VEXHOST, EXAMPLES = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])


if __name__ == "__main__":
    main()
