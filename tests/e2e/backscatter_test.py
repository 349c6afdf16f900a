"""No backscatter, no loops, and list creation only by those who may.

usage: backscatter_test.py VEXHOST EXAMPLES_DIR [unittest options]
"""

import os
import re
import sys
import unittest

from vexhost_home import (Home, addlist_body, assert_parses, message)

VEXHOST = None
EXAMPLES = None

EX_USAGE = 64
PASSWORD = "demo-only-Tq83vLx"
ROLE_NAMES = ("postmaster", "abuse", "hostmaster", "webmaster",
              "mailer-daemon", "root", "noc", "security")


def header_value(raw, name):
    """The value of a header field of a reply, or None."""
    head = raw.split(b"\r\n\r\n", 1)[0].decode("ascii")
    for line in head.split("\r\n"):
        if line.lower().startswith(name.lower() + ":"):
            return line.split(":", 1)[1].strip()
    return None


class BackscatterTest(unittest.TestCase):

    def setUp(self):
        self.home = Home(VEXHOST, EXAMPLES)
        self.addCleanup(self.home.cleanup)
        self.password_file = os.path.join(EXAMPLES, "demo-password")

    def deliver(self, name, data, *options):
        path = self.home.write_message(name, data)
        self.home.run("deliver", *options, path)
        return self.home.new_replies()

    def one_reply(self, replies):
        self.assertEqual(len(replies), 1)
        msg = assert_parses(self, replies[0])
        # An automatic reply, marked so that no robot answers it.
        self.assertEqual(msg["Auto-Submitted"], "auto-replied")
        self.assertEqual(msg["X-Loop"], "listmanager@example.com")
        self.assertIsNone(msg["Delivered-To"])
        return replies[0]

    def events(self, code):
        return [text for _, c, text in self.home.events() if c == code]

    def test_automatic_mail_gets_no_reply(self):
        body = ["password " + PASSWORD, "hello"]
        cases = [
            ("null envelope sender", (), ["--sender", ""]),
            ("null envelope sender as <>", (), ["--sender", "<>"]),
            ("mailer daemon", (), ["--sender", "MAILER-DAEMON@example.org"]),
            ("postmaster", (), ["--sender", "postmaster@example.org"]),
            ("a list's owner", (), ["--sender", "owner-staff@example.org"]),
            ("a list's request address", (), ["--sender", "staff-request@example.org"]),
            ("auto-generated", ("Auto-Submitted: auto-generated",), []),
            ("auto-replied", ("Auto-Submitted: auto-replied",), []),
            ("bulk", ("Precedence: bulk",), []),
            ("junk", ("Precedence: junk",), []),
            ("list precedence", ("Precedence: list",), []),
            ("List-Id", ("List-Id: Staff <staff.example.org>",), []),
            ("List-Unsubscribe", ("List-Unsubscribe: <mailto:leave@example.org>",), []),
            ("our own reply back", ("X-Loop: listmanager@example.com",), []),
        ]
        for i, (label, headers, options) in enumerate(cases):
            with self.subTest(label):
                before = len(self.events(3390))
                replies = self.deliver("auto%d.eml" % i,
                                       message(body, extra_headers=headers),
                                       *options)
                self.assertEqual(replies, [])
                self.assertEqual(len(self.events(3390)), before + 1)
        # A person's mail is answered, with the marks of an automatic reply.
        reply = self.one_reply(self.deliver(
            "person.eml", message(body, extra_headers=("Auto-Submitted: no",
                                                        "X-Loop: other@example.org"))))
        self.assertIn(b"Did not find any command in your message.", reply)

    def test_two_robots_stop_after_one_exchange(self):
        other = Home(VEXHOST, EXAMPLES)
        self.addCleanup(other.cleanup)
        log = os.path.join(self.home.top, "exchanges")

        def relay_to(target):
            # The submission command hands every reply to the other home's list manager.
            path = os.path.join(self.home.top, "relay-%d" % len(os.listdir(self.home.top)))
            with open(path, "w") as f:
                f.write('#!/bin/sh\nshift\necho "$1 -> $2" >> "%s"\n'
                        'exec "%s" deliver --home "%s" --sender "$1" '
                        '--recipient listmanager@example.com -\n'
                        % (log, VEXHOST, target.path))
            os.chmod(path, 0o700)
            return path

        self.home.run("setting", "set", "SubmitCommand", relay_to(other))
        other.run("setting", "set", "SubmitCommand", relay_to(self.home))
        self.deliver("hello.eml", message(["hello"]))
        with open(log) as f:
            exchanges = f.read().splitlines()
        self.assertEqual(exchanges, ["null@example.com -> admin@example.com"])
        self.assertEqual(other.new_replies(), [])
        self.assertEqual([t for _, c, t in other.events() if c == 3390],
                         ["ListManager no reply to null@example.com: Auto-Submitted"])

    def test_bounded_echo_and_size(self):
        line = "%07d " + "x" * 92
        body = [line % i for i in range(200000)]  # 20 MB, no command
        data = message(body)
        self.assertGreater(len(data), 20 * 1000 * 1000)
        # Over the size limit: answered without being read.
        reply = self.one_reply(self.deliver("huge.eml", data))
        self.assertLess(len(reply), 2000)
        self.assertIn(b"*** Request too large; not processed.", reply)
        self.assertEqual(len(self.events(3391)), 1)
        # Within a raised limit: the echo stops at 1,000 lines.
        self.home.run("setting", "set", "example.com\\\\MaxRequestSize",
                      str(32 * 1024 * 1024))
        # (Another message: the same bytes again would be the same request.)
        reply = self.one_reply(self.deliver("big.eml", message(body, extra_headers=("X-Try: 2",))))
        self.assertLess(len(reply), 256 * 1024 + 8192)
        lines = reply.decode("ascii").split("\r\n")
        echoed = [l for l in lines if re.match(r"^ *\d+: ", l)]
        self.assertEqual(len(echoed), 1000)
        self.assertIn("    ... 199000 more lines (%d bytes) not echoed." % (199000 * 100),
                      lines)
        self.assertIn("Did not find any command in your message.", lines)

    def test_who_may_create_lists(self):
        self.home.run("domain", "add", "other.org")
        self.home.run("account", "add", "user@other.org",
                      "--password-file", self.password_file)
        self.home.run("account", "add", "boss@other.org", "--admin",
                      "--password-file", self.password_file)

        def request(sender, listname):
            body = addlist_body(listname, members=["<m@example.org>"])
            return message(body, sender=sender)

        refused = "*** not allowed to create lists in this domain."
        reply = self.one_reply(self.deliver("cross.eml", request("user@other.org", "hijack")))
        self.assertIn(refused.encode(), reply)
        self.assertEqual(self.events(3354),
                         ["addlist - user@other.org may not create lists in example.com"])
        self.assertNotIn("example.com\\hijack\\Type", self.home.settings())
        self.assertIsNone(self.home.member_file("hijack"))
        # An administrator of the home may.
        reply = self.one_reply(self.deliver("admin.eml", request("boss@other.org", "bosslist")))
        self.assertIn(b"    Created list bosslist@example.com.", reply)
        # The domain opens list creation to every account of the home.
        self.home.run("setting", "set", "example.com\\\\ListCreation", "home")
        reply = self.one_reply(self.deliver("open.eml", request("user@other.org", "opened")))
        self.assertIn(b"    Created list opened@example.com.", reply)

    def test_reserved_names(self):
        for name in ROLE_NAMES + ("listmanager", "ListManager", "admin"):
            with self.subTest(name):
                body = addlist_body(name, members=["<m@example.org>"])
                reply = self.one_reply(self.deliver(name + ".eml", message(body)))
                expected = (b"*** an account of that name exists." if name == "admin"
                            else b"*** list name is reserved.")
                self.assertIn(expected, reply)
                self.assertIn(b"*** Failed to create list.", reply)
                self.assertNotIn("example.com\\%s\\Type" % name, self.home.settings())
        self.assertEqual(len(self.events(3352)), len(ROLE_NAMES) + 2)
        self.assertEqual(self.events(3353), ["addlist - admin@example.com is an account"])

    def test_help_text_keywords(self):
        body = addlist_body("helped")
        body[2:2] = ["joinaccess M", "listaccess M", "postaccess X"]
        reply = self.one_reply(self.deliver("helped.eml", message(body)))
        self.assertIn(b"    Created list helped@example.com.", reply)
        settings = self.home.settings("example.com\\helped\\")
        self.assertEqual(settings["example.com\\helped\\JoinAllow"], "M")
        self.assertEqual(settings["example.com\\helped\\ListAllow"], "M")
        self.assertEqual(settings["example.com\\helped\\PostAllow"], "X")

    def test_hostile_envelope(self):
        path = self.home.write_message("plain.eml", message(["hello"]))
        for option, value in [
                ("--recipient", "listmanager@example.com\r\nBcc: victim@example.org"),
                ("--recipient", "listmanager@example.com\nX-Evil: 1"),
                ("--recipient", "not an address"),
                ("--sender", "admin@example.com\r\nBcc: victim@example.org"),
                ("--sender", "admin@example.com\x07"),
                ("--sender", "nobody"),
        ]:
            with self.subTest(option=option, value=value):
                done = self.home.run("deliver", option, value, path, check=False)
                self.assertEqual(done.returncode, EX_USAGE)
        self.assertEqual(self.home.new_replies(), [])
        # A From: line that is no address gives the null sender: no reply.
        replies = self.deliver("forged.eml", message(["hello"], sender="nobody at all"))
        self.assertEqual(replies, [])


def main():
    global VEXHOST, EXAMPLES
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    VEXHOST, EXAMPLES = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])


if __name__ == "__main__":
    main()
