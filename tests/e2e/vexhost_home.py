"""A throw-away vexhost home for the list manager's end-to-end tests.

Each Home lives in a fresh directory under $VEX_TEST_TMP (or the system's
temporary folder) and is removed by cleanup().  vexhost is always given
--home, and runs with HOME pointed into the temporary directory and without
the VEXHOST_* variables, so nothing depends on (or touches) the machine's
own configuration.
"""

import email
import email.policy
import email.utils
import os
import re
import shutil
import subprocess
import tempfile

ADMIN = "admin@example.com"
DOMAIN = "example.com"
LIST_MANAGER = "listmanager@example.com"

# The outbox copy starts with the host's envelope line (Return-Path: only).
HOST_LINES = 1

STRICT = email.policy.default.clone(raise_on_defect=True)

RFC_DATE = (r"(Mon|Tue|Wed|Thu|Fri|Sat|Sun), \d{1,2} "
            r"(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d{4} "
            r"\d{2}:\d{2}:\d{2} [+-]\d{4}")
DATE_LINE = re.compile("Date: " + RFC_DATE)
MESSAGE_ID_LINE = re.compile(r"Message-Id: <[^<>@\s]+@[^<>@\s]+>")
COMPLETED_LINE = re.compile("Completed processing request on " + RFC_DATE)

# The 23 lines of the help text, as the module writes them.
HELP_TEXT = [
    "Invalid format for List Manager Message.",
    "",
    "The List Manager supports the following text-only messages.",
    "",
    "i) Create a List.",
    "",
    "password <password>",
    "addlist",
    "domain <domain>",
    "listname <listname>",
    "joinaccess <joinaccess>",
    "listaccess <listaccess>",
    "postaccess <postaccess>",
    "listmanager <listmanager>",
    "[listowner <listowner>]    (optional - sender used by default)",
    "members",
    "<user1@domain1>",
    "<user2@domain2>",
    "<user3@domain3>",
    "...",
    "<usern@domainn>",
    "<EOF>",
    "",
]


def reply_header(to_line='To: "admin@example.com" <admin@example.com>'):
    """The expected lines of a report's header, host lines included."""
    return [
        "Return-Path: <null@example.com>",
        'From: "List Manager" <listmanager@example.com>',
        to_line,
        "Subject: Message Processing Results.",
        DATE_LINE,
        MESSAGE_ID_LINE,
        "X-Mailer: Halvern Messaging Services v19.05.4233",
        "X-ListManager: listmanager@example.com",
        "Auto-Submitted: auto-replied",
        "X-Loop: listmanager@example.com",
        "",
    ]


def completion():
    """The lines that end every report but the multipart one."""
    return ["", COMPLETED_LINE, ""]


def message(body_lines, sender=ADMIN, to=LIST_MANAGER, extra_headers=(),
            newline="\r\n"):
    """A command message: a small header and the given body lines."""
    header = []
    if sender is not None:
        header.append("From: " + sender)
    header.append("To: " + to)
    header.append("Subject: list manager request")
    header.extend(extra_headers)
    return (newline.join(header + [""] + list(body_lines)) + newline).encode()


def addlist_body(listname, password="demo-only-Tq83vLx", domain=DOMAIN,
                 members=("<user1@example.org>",)):
    """The body of an ordinary addlist request."""
    lines = []
    if password is not None:
        lines.append("password " + password)
    lines += ["addlist", "domain " + domain, "listname " + listname, "members"]
    lines += list(members)
    return lines


class Home:
    """One vexhost home in a temporary directory."""

    def __init__(self, vexhost, examples):
        self.vexhost = vexhost
        self.examples = examples
        base = os.environ.get("VEX_TEST_TMP") or None
        if base:
            os.makedirs(base, exist_ok=True)
        self.top = tempfile.mkdtemp(prefix="e2e-", dir=base)
        self.path = os.path.join(self.top, "home")
        self.messages = os.path.join(self.top, "messages")
        os.mkdir(self.messages)
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith("VEXHOST_")}
        self.env["HOME"] = self.top
        self.seen_replies = set()
        self.run("init", "--password-file",
                 os.path.join(examples, "demo-password"))

    def cleanup(self):
        shutil.rmtree(self.top, ignore_errors=True)

    def run(self, command, *args, check=True):
        """vexhost COMMAND --home HOME ARGS...; the completed process."""
        argv = [self.vexhost, command, "--home", self.path, *args]
        done = subprocess.run(argv, env=self.env, capture_output=True,
                              timeout=120)
        if check and done.returncode != 0:
            raise AssertionError(
                "%s exited %d: %s" % (" ".join(argv), done.returncode,
                                      done.stderr.decode(errors="replace")))
        return done

    def write_message(self, name, data):
        """A message file of the test's own; its path."""
        path = os.path.join(self.messages, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def example(self, name):
        return os.path.join(self.examples, name)

    def deliver(self, *paths, threads=None):
        args = list(paths)
        if threads:
            args = ["--threads", str(threads)] + args
        return self.run("deliver", *args)

    def outbox(self):
        """Paths of every report in the outbox, sorted."""
        new = os.path.join(self.path, "outbox", "new")
        return sorted(os.path.join(new, n) for n in os.listdir(new))

    def new_replies(self):
        """The reports that reached the outbox since the last call, as bytes."""
        fresh = [p for p in self.outbox() if p not in self.seen_replies]
        self.seen_replies.update(fresh)
        out = []
        for p in fresh:
            out.append(read_outbox_file(p))
        return out

    def events(self):
        """The module's events: (level, code, text), host events left out."""
        out = []
        with open(os.path.join(self.path, "events.log"), encoding="utf-8") as f:
            for line in f:
                _, level, code, text = line.rstrip("\n").split(" ", 3)
                if int(code) < 9000:
                    out.append((int(level), int(code), text))
        return out

    def settings(self, prefix=""):
        """Every setting under prefix, as a dict."""
        args = [prefix] if prefix else []
        text = self.run("setting", "list", *args).stdout.decode()
        return dict(line.split("=", 1) for line in text.splitlines() if line)

    def list_show(self, address):
        return self.run("list", "show", address).stdout.decode()

    def member_file(self, listname, domain=DOMAIN):
        """The member file's bytes, or None when there is none."""
        path = os.path.join(self.path, "domains", domain, listname,
                            "member.txt")
        if not os.path.exists(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def account_dirs(self, domain=DOMAIN):
        folder = os.path.join(self.path, "domains", domain)
        return sorted(os.listdir(folder)) if os.path.isdir(folder) else []


def read_outbox_file(path):
    """An outbox message as the module wrote it: the Maildir copy has LF line
    ends only (fails on a CR LF); its lines come back with CR LF."""
    with open(path, "rb") as f:
        raw = f.read()
    if b"\r\n" in raw:
        raise AssertionError("CR LF in the outbox copy %s" % path)
    return raw.replace(b"\n", b"\r\n")


def reply_lines(raw):
    """A report's lines (CR LF ends); fails on a bare LF or a missing end."""
    text = raw.decode("ascii")
    if not text.endswith("\r\n"):
        raise AssertionError("report does not end with CR LF: %r" % text[-20:])
    lines = text[:-2].split("\r\n")
    for line in lines:
        if "\n" in line or "\r" in line:
            raise AssertionError("bare line end in %r" % line)
    return lines


def assert_lines(test, raw, expected):
    """Each line equals its expected text or matches its pattern."""
    lines = reply_lines(raw)
    for i, (got, want) in enumerate(zip(lines, expected)):
        with test.subTest(line=i):
            if isinstance(want, re.Pattern):
                test.assertTrue(want.fullmatch(got),
                                "%r does not match %s" % (got, want.pattern))
            else:
                test.assertEqual(got, want)
    test.assertEqual(len(lines), len(expected),
                     "report has %d lines, expected %d:\n%s"
                     % (len(lines), len(expected), "\n".join(lines)))


def assert_parses(test, raw):
    """The report parses strictly and its main headers are well formed."""
    msg = email.message_from_bytes(raw, policy=STRICT)
    for name in ("From", "To", "Subject", "Date", "Message-Id"):
        test.assertEqual(len(msg.get_all(name, [])), 1, name)
        header = msg[name]
        test.assertEqual(list(header.defects), [], name)
    test.assertEqual(len(msg["From"].addresses), 1)
    test.assertEqual(len(msg["To"].addresses), 1)
    test.assertIn("@", msg["To"].addresses[0].addr_spec)
    test.assertEqual(msg["Subject"], "Message Processing Results.")
    when = email.utils.parsedate_to_datetime(str(msg["Date"]))
    test.assertIsNotNone(when.tzinfo)
    test.assertRegex(str(msg["Message-Id"]), r"^<[^<>@\s]+@[^<>@\s]+>$")
    test.assertFalse(msg.is_multipart())
    return msg
