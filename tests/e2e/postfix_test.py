"""vexhost behind a real Postfix: a private instance in a temporary folder,
configured as docs/host.md says, receives the sample requests over SMTP on a
loopback port and hands them to vexhost run as an unprivileged user, and the
replies come back through the same instance into the sender's Maildir.

Both forms of the recipe run, each against an instance and a home of its own:
the pipe (one "vexhost deliver" per recipient) and LMTP (Postfix's lmtp client
talking to one long-running "vexhost lmtp" over a Unix socket).

Checked: "status=sent" through the transport in the instance's log, the report in
the sender's Maildir (without the outbox's envelope lines), the list the
request made, a wrong-password report, a delivery deferred while vexhost
exits 75 (its home's tmp/ read-only) and delivered after a flush, and no
report for a bounce.  The instance is stopped at the end, also when a test
fails.

The replies are submitted over SMTP by a small helper with the same
{sender}/{recipient} arguments as sendmail: the system's sendmail hands mail
only to instances whose folder the system's main.cf lists, and a test does
not touch the system's configuration.

usage: postfix_test.py VEXHOST EXAMPLES [BUILD_DIR]
"""

import os
import pwd
import re
import shutil
import signal
import smtplib
import socket
import subprocess
import sys
import tempfile
import time
import unittest

VEXHOST = None
EXAMPLES = None
BUILD = None

PIPE_USER = "vexpipe"
POSTFIX = "/usr/sbin/postfix"
DOMAIN = "example.com"
ADMIN = "admin@example.com"
LIST_MANAGER = "listmanager@example.com"
NULL_ACCOUNT = "null@example.com"
# Each wait for the instance; a whole run stays well under a minute.
WAIT_SECONDS = 30

SUBMIT_HELPER = '''#!/usr/bin/env python3
# submit -f SENDER -- RECIPIENT: hands standard input to the test's Postfix over SMTP.
import smtplib, sys
args = sys.argv[1:]
sender = args[args.index("-f") + 1]
recipient = args[args.index("--") + 1]
if sender == "<>":
    sender = ""
with smtplib.SMTP("127.0.0.1", %d, timeout=20) as smtp:
    smtp.sendmail(sender, [recipient], sys.stdin.buffer.read())
'''


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def why_postfix_cannot_run():
    """A reason to skip, or None."""
    if not os.path.exists(POSTFIX):
        return "Postfix is not installed (scripts/setup installs it)"
    if os.geteuid() != 0:
        return "a private Postfix instance needs root to start"
    try:
        pwd.getpwnam("postfix")
    except KeyError:
        return "the postfix user is missing"
    return None


def ensure_pipe_user():
    """The unprivileged user the pipe runs vexhost as; made when missing."""
    try:
        return pwd.getpwnam(PIPE_USER)
    except KeyError:
        subprocess.run(["useradd", "--system", "--no-create-home",
                        "--shell", "/usr/sbin/nologin", PIPE_USER], check=True)
        return pwd.getpwnam(PIPE_USER)


MASTER_CF = """\
127.0.0.1:{port} inet n - n - - smtpd
pickup    unix  n - n 60 1 pickup
cleanup   unix  n - n - 0 cleanup
qmgr      unix  n - n 300 1 qmgr
rewrite   unix  - - n - - trivial-rewrite
bounce    unix  - - n - 0 bounce
defer     unix  - - n - 0 bounce
trace     unix  - - n - 0 bounce
verify    unix  - - n - 1 verify
flush     unix  n - n 1000? 0 flush
proxymap  unix  - - n - - proxymap
smtp      unix  - - n - - smtp
relay     unix  - - n - - smtp
showq     unix  n - n - - showq
error     unix  - - n - - error
retry     unix  - - n - - error
discard   unix  - - n - - discard
local     unix  - n n - - local
virtual   unix  - n n - - virtual
anvil     unix  - - n - 1 anvil
scache    unix  - - n - 1 scache
postlog   unix-dgram n - n - 1 postlogd
# The list manager: one recipient per run (vexlist_destination_recipient_limit),
# at most 4 at once, as the pipe user that owns the home.
vexlist   unix  - n n - 4 pipe
  flags=Rq user={user} null_sender= argv={vexhost} deliver --home {home} --sender ${{sender}} --recipient ${{recipient}} -
lmtp      unix  - - n - - lmtp
"""

MAIN_CF = """\
compatibility_level = 3.6
queue_directory = {top}/queue
data_directory = {top}/data
maillog_file = {top}/maillog
maillog_file_prefixes = {top}
mail_owner = postfix
setgid_group = postdrop
inet_interfaces = 127.0.0.1
inet_protocols = ipv4
myhostname = mx.example.com
mydomain = example.com
myorigin = example.com
mydestination =
mynetworks = 127.0.0.0/8
smtpd_relay_restrictions = permit_mynetworks, reject_unauth_destination
alias_maps =
alias_database =
biff = no
# The test domain's mailboxes: the senders' Maildirs, owned by the pipe user.
virtual_mailbox_domains = example.com
virtual_mailbox_base = {top}/mail
virtual_mailbox_maps = texthash:{top}/mailboxes
virtual_uid_maps = static:{uid}
virtual_gid_maps = static:{gid}
# The list manager's address goes to vexhost; the null account's mail is discarded.
transport_maps = texthash:{top}/transport
vexlist_destination_recipient_limit = 1
queue_run_delay = 300s
minimal_backoff_time = 300s
maximal_backoff_time = 600s
delay_warning_time = 0
"""


class PostfixTest(unittest.TestCase):
    """The pipe form: Postfix runs "vexhost deliver" once per recipient."""

    TRANSPORT = "pipe"

    @classmethod
    def setUpClass(cls):
        reason = why_postfix_cannot_run()
        if reason:
            raise unittest.SkipTest(reason)
        user = ensure_pipe_user()
        cls.top = tempfile.mkdtemp(prefix="postfix-", dir="/tmp")
        os.chmod(cls.top, 0o755)
        cls.config = os.path.join(cls.top, "config")
        cls.home = os.path.join(cls.top, "pipe", "vexhome")
        cls.port = free_port()
        cls.uid, cls.gid = user.pw_uid, user.pw_gid
        cls.started = False
        cls.server = None
        try:
            cls._configure(user)
            cls._start()
        except BaseException:
            cls._stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls._stop()

    @classmethod
    def _as_pipe_user(cls, *argv):
        return subprocess.run(["runuser", "-u", PIPE_USER, "--", *argv],
                              capture_output=True, timeout=60)

    @classmethod
    def _configure(cls, user):
        os.mkdir(cls.config)
        for sub in ("queue", "data", "mail", "helper", "pipe"):
            os.mkdir(os.path.join(cls.top, sub))
        os.chown(os.path.join(cls.top, "pipe"), cls.uid, cls.gid)
        os.chown(os.path.join(cls.top, "data"), pwd.getpwnam("postfix").pw_uid, -1)
        os.chown(os.path.join(cls.top, "mail"), cls.uid, cls.gid)
        # The pipe user may not reach the build folder (a checkout under /root):
        # then it runs an installed copy in the test's folder.
        global VEXHOST
        if cls._as_pipe_user(VEXHOST, "--version").returncode != 0 and BUILD:
            prefix = os.path.join(cls.top, "prefix")
            subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], check=True,
                           capture_output=True, timeout=120)
            VEXHOST = os.path.join(prefix, "bin", "vexhost")
        # The home belongs to the pipe user: pipe never runs a command as root.
        password = os.path.join(cls.top, "helper", "demo-password")
        shutil.copyfile(os.path.join(EXAMPLES, "demo-password"), password)
        os.chmod(password, 0o644)
        done = cls._as_pipe_user(VEXHOST, "init", "--home", cls.home, "--password-file", password)
        if done.returncode != 0:
            raise unittest.SkipTest("the pipe user cannot run %s: %s"
                                    % (VEXHOST, done.stderr.decode(errors="replace").strip()))
        helper = os.path.join(cls.top, "helper", "submit")
        with open(helper, "w") as f:
            f.write(SUBMIT_HELPER % cls.port)
        os.chmod(helper, 0o755)
        done = cls._as_pipe_user(VEXHOST, "setting", "set", "--home", cls.home, "SubmitCommand",
                                 helper + " -i -f {sender} -- {recipient}")
        assert done.returncode == 0, done.stderr
        with open(os.path.join(cls.config, "main.cf"), "w") as f:
            f.write(MAIN_CF.format(top=cls.top, uid=cls.uid, gid=cls.gid))
        with open(os.path.join(cls.config, "master.cf"), "w") as f:
            f.write(MASTER_CF.format(port=cls.port, user=PIPE_USER, vexhost=VEXHOST, home=cls.home))
        with open(os.path.join(cls.top, "transport"), "w") as f:
            f.write("%s %s\n%s discard:\n" % (LIST_MANAGER, cls._transport_entry(), NULL_ACCOUNT))
        with open(os.path.join(cls.top, "mailboxes"), "w") as f:
            for address in (ADMIN, LIST_MANAGER, NULL_ACCOUNT):
                f.write("%s %s/Maildir/\n" % (address, address.split("@")[0]))

    @classmethod
    def _transport_entry(cls):
        return "vexlist:"

    @classmethod
    def _start(cls):
        cls._start_server()
        done = subprocess.run([POSTFIX, "-c", cls.config, "start"], capture_output=True, timeout=60)
        cls.started = True
        if done.returncode != 0:
            raise unittest.SkipTest("Postfix cannot run here: "
                                    + (done.stdout + done.stderr).decode(errors="replace").strip())
        deadline = time.monotonic() + WAIT_SECONDS
        while True:
            try:
                socket.create_connection(("127.0.0.1", cls.port), timeout=1).close()
                return
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.2)

    @classmethod
    def _start_server(cls):
        """The pipe form has nothing running between deliveries."""

    @classmethod
    def _stop_server(cls):
        pass

    @classmethod
    def _stop(cls):
        cls._stop_server()
        if getattr(cls, "started", False):
            subprocess.run([POSTFIX, "-c", cls.config, "stop"], capture_output=True, timeout=60)
            # Whatever outlived the stop (a master that did not answer).
            pid_file = os.path.join(cls.top, "queue", "pid", "master.pid")
            try:
                with open(pid_file) as f:
                    os.kill(int(f.read().strip()), signal.SIGKILL)
            except (OSError, ValueError):
                pass
        if getattr(cls, "top", None):
            shutil.rmtree(cls.top, ignore_errors=True)

    # Helpers

    def log(self):
        try:
            with open(os.path.join(self.top, "maillog"), errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def wait_for(self, what, check):
        deadline = time.monotonic() + WAIT_SECONDS
        while True:
            value = check()
            if value:
                return value
            if time.monotonic() > deadline:
                self.fail("no %s within %d s; the log:\n%s" % (what, WAIT_SECONDS, self.log()[-4000:]))
            time.sleep(0.2)

    def admin_mail(self):
        folder = os.path.join(self.top, "mail", "admin", "Maildir", "new")
        if not os.path.isdir(folder):
            return []
        return sorted(os.path.join(folder, n) for n in os.listdir(folder))

    def send(self, raw, sender=ADMIN):
        with smtplib.SMTP("127.0.0.1", self.port, timeout=20) as smtp:
            smtp.sendmail(sender, [LIST_MANAGER], raw)

    def send_example(self, name, replace=()):
        with open(os.path.join(EXAMPLES, name), "rb") as f:
            raw = f.read()
        for old, new in replace:
            raw = raw.replace(old, new)
        self.send(raw)

    def next_report(self, before):
        """The one report that reached admin's Maildir after the files in before."""
        fresh = self.wait_for("report in admin's Maildir",
                              lambda: [p for p in self.admin_mail() if p not in before])
        with open(fresh[0], "rb") as f:
            return f.read()

    # How the instance's log names the transport in "relay=".
    RELAY = r"relay=vexlist"

    def pipe_sent(self, message_id_part):
        """The queue id of a message whose delivery through the transport was sent."""
        def check():
            log = self.log()
            ids = re.findall(r"postfix/cleanup\[\d+\]: (\w+): message-id=<[^>]*%s" % re.escape(message_id_part), log)
            for queue_id in ids:
                if re.search(r"%s: to=<%s>.*%s.*status=sent" % (queue_id, re.escape(LIST_MANAGER), self.RELAY),
                             log):
                    return queue_id
            return None
        return self.wait_for("status=sent through %s for %s" % (self.TRANSPORT, message_id_part), check)

    # Tests (unittest runs them in name order; each uses its own messages)

    def test_1_request_report_and_list(self):
        before = self.admin_mail()
        self.send_example("good_addlist.eml")
        self.pipe_sent("good-addlist@example.com")
        report = self.next_report(before)
        self.assertIn(b"Subject: Message Processing Results.", report)
        self.assertIn(b"    Created list sales@example.com.\n", report)
        # Through the submission command the outbox's envelope line stays
        # behind: only the final delivery's own lines are there, and no loop.
        self.assertEqual(report.count(b"Return-Path:"), 1)
        self.assertEqual(report.count(b"Delivered-To:"), 1)
        self.assertNotIn(b"\r\n", report)
        self.assertNotIn(b"mail forwarding loop", self.log().encode())
        done = self._as_pipe_user(VEXHOST, "list", "show", "--home", self.home, "sales@example.com")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("user2@example.net", done.stdout.decode())
        # Replies leave from the null account to the requester, and go out.
        self.assertRegex(self.log(), r"from=<%s>" % re.escape(NULL_ACCOUNT))

    def test_2_wrong_password(self):
        before = self.admin_mail()
        self.send_example("wrong_password.eml")
        report = self.next_report(before)
        self.assertIn(b"Password for admin@example.com is incorrect.", report)

    def test_3_deferred_while_vexhost_exits_75_then_sent(self):
        tmp = os.path.join(self.home, "tmp")
        os.chmod(tmp, 0o500)
        try:
            before = self.admin_mail()
            self.send_example("good_addlist.eml", replace=(
                (b"good-addlist@example.com", b"deferred@example.com"),
                (b"listname sales", b"listname later")))
            self.wait_for("deferral through %s" % self.TRANSPORT,
                          lambda: re.search(r"to=<%s>.*%s.*status=deferred" % (re.escape(LIST_MANAGER), self.RELAY),
                                            self.log()))
            self.assertEqual([p for p in self.admin_mail() if p not in before], [])
        finally:
            os.chmod(tmp, 0o700)
        subprocess.run([POSTFIX, "-c", self.config, "flush"], capture_output=True, timeout=60)
        self.pipe_sent("deferred@example.com")
        report = self.next_report(before)
        self.assertIn(b"    Created list later@example.com.\n", report)

    def test_4_no_report_for_a_bounce(self):
        bounce = (b"From: MAILER-DAEMON@example.org\r\nTo: listmanager@example.com\r\n"
                  b"Subject: Undelivered Mail Returned to Sender\r\n"
                  b"Message-Id: <bounce-1@example.org>\r\n\r\npassword demo-only-Tq83vLx\r\naddlist\r\n")
        before = self.admin_mail()
        self.send(bounce, sender="")
        self.pipe_sent("bounce-1@example.org")
        # The report would come within a second or two; none comes.
        time.sleep(3)
        self.assertEqual([p for p in self.admin_mail() if p not in before], [])
        outbox = os.path.join(self.home, "outbox", "new")
        self.assertEqual(os.listdir(outbox), [])


class PostfixLmtpTest(PostfixTest):
    """The LMTP form: one "vexhost lmtp" serves Postfix's lmtp client on a Unix
    socket in the home's folder; the same requests, reports and deferral."""

    TRANSPORT = "lmtp"
    RELAY = r"relay=[^,]*lmtp\.sock"

    @classmethod
    def _socket(cls):
        return os.path.join(cls.top, "pipe", "lmtp.sock")

    @classmethod
    def _transport_entry(cls):
        return "lmtp:unix:" + cls._socket()

    @classmethod
    def _start_server(cls):
        # Its own session, so the stop reaches vexhost through runuser too.
        cls.server_log = open(os.path.join(cls.top, "lmtp.log"), "w+b")
        cls.server = subprocess.Popen(
            ["runuser", "-u", PIPE_USER, "--", VEXHOST, "lmtp", "--home", cls.home,
             "--listen", cls._socket()],
            stdin=subprocess.DEVNULL, stdout=cls.server_log, stderr=subprocess.STDOUT,
            start_new_session=True)
        deadline = time.monotonic() + WAIT_SECONDS
        while not os.path.exists(cls._socket()):
            if cls.server.poll() is not None or time.monotonic() > deadline:
                cls.server_log.seek(0)
                raise AssertionError("vexhost lmtp did not start: %s"
                                     % cls.server_log.read().decode(errors="replace"))
            time.sleep(0.1)
        # Postfix's lmtp client runs as the postfix user; an installation gives
        # it the socket through its group (the systemd socket unit's
        # SocketGroup=postfix), the test by the socket's group directly.
        postfix = pwd.getpwnam("postfix")
        os.chown(cls._socket(), -1, postfix.pw_gid)
        os.chmod(cls._socket(), 0o660)
        os.chmod(os.path.join(cls.top, "pipe"), 0o755)

    @classmethod
    def _stop_server(cls):
        server = getattr(cls, "server", None)
        if server is None or server.poll() is not None:
            return
        os.killpg(server.pid, signal.SIGTERM)
        try:
            server.wait(timeout=WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            os.killpg(server.pid, signal.SIGKILL)
            server.wait()
        cls.server_log.close()

    def test_5_lmtp_server_ran_throughout(self):
        self.assertIsNone(self.server.poll(), "vexhost lmtp exited early")


def main():
    global VEXHOST, EXAMPLES, BUILD
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    VEXHOST, EXAMPLES = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    BUILD = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else None
    unittest.main(argv=sys.argv[:1], verbosity=2)


if __name__ == "__main__":
    main()
