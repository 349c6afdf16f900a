"""End-to-end tests of the list manager: vexhost hands command messages to
vexmgr.so, and each test checks the report in the outbox line for line, the
events, the settings written and the member file.

usage: list_manager_test.py VEXHOST EXAMPLES_DIR [unittest options]
"""

import os
import sys
import unittest

from vexhost_home import (ADMIN, DOMAIN, HELP_TEXT, Home, addlist_body,
                          assert_lines, assert_parses, completion, message,
                          reply_header)

VEXHOST = None
EXAMPLES = None

CREATED_SALES = ["    Created list sales@example.com."]
FAILED = "*** Failed to create list."


def sales_settings():
    """What the sample addlist stores for sales@example.com."""
    return {
        "example.com\\sales\\Type": "8",
        "example.com\\sales\\PostAllow": "M",
        "example.com\\sales\\ListManager": ADMIN,
        "example.com\\sales\\ListOwner": "listmanager@example.com",
    }


SALES_MEMBERS = (b"<user1@example.org>\r\n"
                 b"user2@example.net\r\n"
                 b"Carol Example <carol@example.com>\r\n")


class ListManagerTest(unittest.TestCase):
    """A fresh home per test."""

    def setUp(self):
        self.home = Home(VEXHOST, EXAMPLES)
        self.addCleanup(self.home.cleanup)
        self.initial_settings = self.home.settings()

    def one_reply(self):
        """The single report the last delivery produced, checked for parsing."""
        replies = self.home.new_replies()
        self.assertEqual(len(replies), 1)
        assert_parses(self, replies[0])
        return replies[0]

    def new_settings(self):
        """Settings that were not there after init."""
        now = self.home.settings()
        return {k: v for k, v in now.items()
                if self.initial_settings.get(k) != v}

    def deliver_body(self, body, name="request.eml", **kwargs):
        path = self.home.write_message(name, message(body, **kwargs))
        self.home.deliver(path)
        return self.one_reply()

    # The sample messages.

    def test_addlist_creates_the_list(self):
        self.home.deliver(self.home.example("good_addlist.eml"))
        reply = self.one_reply()
        assert_lines(self, reply, reply_header() + [" 1: addlist"] +
                     CREATED_SALES + completion())
        self.assertEqual(self.home.events(),
                         [(2, 3350, "ListManager addlist sales@example.com")])
        self.assertEqual(self.new_settings(), sales_settings())
        self.assertEqual(self.home.member_file("sales"), SALES_MEMBERS)
        shown = self.home.list_show("sales@example.com").splitlines()
        self.assertIn("  JoinAllow = A (default)", shown)
        self.assertIn("  ListAllow = A (default)", shown)
        self.assertIn("  PostAllow = M", shown)
        self.assertIn("  Carol Example <carol@example.com>", shown)

    def test_existing_list_is_left_alone(self):
        self.home.deliver(self.home.example("good_addlist.eml"))
        self.home.new_replies()
        # The second request would change the member file if it went ahead.
        body = addlist_body("sales", members=["<other@example.org>"])
        body[2:2] = ["postallow X", "listowner someone@example.com"]
        reply = self.deliver_body(body)
        self.home.deliver(self.home.example("existing_list.eml"))
        again = self.one_reply()
        for raw in (reply, again):
            assert_lines(self, raw, reply_header() + [
                " 1: addlist", "*** list already exists.", FAILED] +
                completion())
        self.assertEqual(self.home.events(), [
            (2, 3350, "ListManager addlist sales@example.com"),
            (2, 3344, "addlist - list sales@example.com already exists"),
            (2, 3344, "addlist - list sales@example.com already exists"),
        ])
        self.assertEqual(self.new_settings(), sales_settings())
        self.assertEqual(self.home.member_file("sales"), SALES_MEMBERS)

    def test_wrong_password(self):
        self.home.deliver(self.home.example("wrong_password.eml"))
        assert_lines(self, self.one_reply(), reply_header() + [
            " 1: addlist",
            "    Password for admin@example.com is incorrect."] +
            completion())
        self.assertEqual(self.home.events(),
                         [(2, 3559, "ListManager bad password admin@example.com")])
        self.assertEqual(self.new_settings(), {})
        self.assertEqual(self.home.account_dirs(), [])

    def test_no_password(self):
        self.home.deliver(self.home.example("no_password.eml"))
        assert_lines(self, self.one_reply(), reply_header() + [
            " 1: addlist", "    No password was specified."] + completion())
        self.assertEqual(self.home.events(),
                         [(2, 3558, "ListManager no password admin@example.com")])
        self.assertEqual(self.new_settings(), {})
        self.assertEqual(self.home.account_dirs(), [])

    def test_no_command_gets_the_help_text(self):
        self.home.deliver(self.home.example("no_command.eml"))
        assert_lines(self, self.one_reply(), reply_header() + [
            " 1: Please create a list for the sales team.", ""] + HELP_TEXT + [
            "", "Did not find any command in your message.",
            "Sending help message.", ""] + completion())
        self.assertEqual(self.home.events(),
                         [(2, 3389, "ListManager example.com No command")])
        self.assertEqual(self.new_settings(), {})

    def test_one_message_to_two_list_managers_gets_two_reports(self):
        # A mail server hands one message to each list-manager address it
        # names, one run each; every run is its own request and answers once,
        # also when the server delivers it again.
        self.home.run("domain", "add", "other.example")
        path = self.home.example("no_command.eml")
        recipients = ["listmanager@example.com", "ListManager@other.example",
                      "listmanager@other.example"]
        for recipient in recipients:
            self.home.run("deliver", "--recipient", recipient, path)
        replies = self.home.new_replies()
        self.assertEqual(len(replies), 2)
        for raw in replies:
            assert_parses(self, raw)
            self.assertIn(b"Did not find any command in your message.", raw)

    def test_multipart_gets_the_help_text_alone(self):
        self.home.deliver(self.home.example("multipart.eml"))
        assert_lines(self, self.one_reply(), reply_header() + HELP_TEXT)
        self.assertEqual(self.home.events(), [])
        self.assertEqual(self.new_settings(), {})
        self.assertEqual(self.home.account_dirs(), [])

    def test_lists_need_domain_type_1_or_8(self):
        refused = [" 1: addlist", "*** lists not allowed in this domain.",
                   FAILED]
        cases = [
            # (domain, type given to "domain add" or None for an unknown domain, allowed)
            ("single.example", "2", False),
            ("four.example", "4", False),
            ("unknown.example", None, False),
            ("plain.example", "1", True),
            ("virtual.example", "8", True),
        ]
        for domain, domain_type, allowed in cases:
            with self.subTest(domain=domain):
                if domain_type is not None:
                    self.home.run("domain", "add", domain, "--type", domain_type)
                before = len(self.home.events())
                reply = self.deliver_body(addlist_body("news", domain=domain),
                                          name=domain + ".eml")
                if allowed:
                    expected = [" 1: addlist",
                                "    Created list news@%s." % domain]
                    event = (2, 3350, "ListManager addlist news@%s" % domain)
                else:
                    expected = refused
                    event = (2, 3349,
                             "addlist - invalid domain type news@%s" % domain)
                assert_lines(self, reply, reply_header() + expected + completion())
                self.assertEqual(self.home.events()[before:], [event])
                type_key = "%s\\news\\Type" % domain
                self.assertEqual(self.home.settings().get(type_key),
                                 "8" if allowed else None)
                members = self.home.member_file("news", domain=domain)
                self.assertEqual(members,
                                 b"<user1@example.org>\r\n" if allowed else None)
        self.home.deliver(self.home.example("lists_not_allowed.eml"))
        assert_lines(self, self.one_reply(), reply_header() + refused + completion())

    def test_empty_sender_gets_no_reply(self):
        # No From: line and the null envelope sender: nobody to answer.
        path = self.home.write_message(
            "quiet.eml", message(addlist_body("quiet"), sender=None))
        self.home.deliver(path)
        self.assertEqual(self.home.new_replies(), [])
        self.assertEqual(self.home.events(),
                         [(2, 3390, "ListManager no reply to : automatic sender")])
        self.assertEqual(self.new_settings(), {})
        self.assertEqual(self.home.account_dirs(), [])

    def test_password_line_variants(self):
        right = "demo-only-Tq83vLx"
        created = "    Created list %s@example.com."
        incorrect = "    Password for admin@example.com is incorrect."
        cases = [
            # (list name, password lines, accepted)
            ("plain", ["password " + right], True),
            ("equals", ["password=" + right], True),
            ("blanksequals", ["password \t=  " + right], True),
            ("capitals", ["PASSWORD " + right], True),
            ("mixed", ["PassWord\t" + right], True),
            ("indented", [" \tpassword " + right], True),
            ("secondignored", ["password " + right, "password wrong"], True),
            ("firstcounts", ["password wrong", "password " + right], False),
            ("trailingkept", ["password " + right + "  "], False),
            ("valuecase", ["password " + right.upper()], False),
            ("keywordonly", ["password"], None),
        ]
        for listname, lines, accepted in cases:
            with self.subTest(listname=listname):
                body = lines + addlist_body(listname, password=None)
                reply = self.deliver_body(body, name=listname + ".eml")
                if accepted is None:
                    result = "    No password was specified."
                else:
                    result = created % listname if accepted else incorrect
                # Password lines are never echoed and do not advance the counter.
                assert_lines(self, reply, reply_header() + [" 1: addlist", result] +
                             completion())
                self.assertEqual(
                    self.home.settings().get("example.com\\%s\\Type" % listname),
                    "8" if accepted else None)

    def test_trailing_blanks_are_part_of_the_password(self):
        password = "pw with blanks  "
        pwfile = self.home.write_message("bob-password", (password + "\n").encode())
        self.home.run("account", "add", "bob@example.com", "--password-file", pwfile)
        reply = self.deliver_body(addlist_body("bobs", password=password),
                                  sender="bob@example.com")
        assert_lines(self, reply,
                     reply_header(to_line='To: "bob@example.com" <bob@example.com>') +
                     [" 1: addlist", "    Created list bobs@example.com."] +
                     completion())
        self.assertEqual(self.new_settings()["example.com\\bobs\\ListOwner"],
                         "listmanager@example.com")

    def test_refused_list_names(self):
        cases = [
            # (list name, domain)
            ("../x", DOMAIN),
            ("a/b", DOMAIN),
            ("a\\b", DOMAIN),
            ("..", DOMAIN),
            ("", DOMAIN),
            ("x", "../" + DOMAIN),
            ("x", "example.com/x"),
        ]
        for i, (listname, domain) in enumerate(cases):
            with self.subTest(listname=listname, domain=domain):
                before = len(self.home.events())
                reply = self.deliver_body(addlist_body(listname, domain=domain),
                                          name="refused%d.eml" % i)
                assert_lines(self, reply, reply_header() + [
                    " 1: addlist", "*** invalid list name or domain.", FAILED] +
                    completion())
                self.assertEqual(self.home.events()[before:], [
                    (2, 3351, "addlist - invalid list name %s@%s" % (listname, domain))])
        self.assertEqual(self.new_settings(), {})
        self.assertEqual(self.home.account_dirs(), [])
        self.assertEqual(sorted(os.listdir(os.path.join(self.home.path, "domains"))),
                         [])

    def test_request_layout(self):
        """How the body's lines are echoed and which line is the command."""
        cases = [
            # (name, body, expected report body, list created)
            ("blank and dash lines before the first command line",
             ["", "--boundary", "", "- - -", "password demo-only-Tq83vLx",
              "addlist", "domain example.com", "listname early", "members"],
             [" 1: addlist", "    Created list early@example.com."], "early"),
            ("lines before the command are echoed and counted",
             ["hello", "password demo-only-Tq83vLx", "second line", "addlist",
              "domain example.com", "listname counted", "members"],
             [" 1: hello", " 2: second line", " 3: addlist",
              "    Created list counted@example.com."], "counted"),
            ("the command in capitals",
             ["password demo-only-Tq83vLx", "ADDLIST", "domain example.com",
              "listname caps", "members"],
             [" 1: ADDLIST", "    Created list caps@example.com."], "caps"),
            ("an indented addlist line is echoed but is no command",
             ["password demo-only-Tq83vLx", " addlist", "addlist ",
              "domain example.com", "listname none", "members"],
             [" 1:  addlist", " 2: addlist ", " 3: domain example.com",
              " 4: listname none", " 5: members", ""] + HELP_TEXT +
             ["", "Did not find any command in your message.",
              "Sending help message.", ""], None),
            ("a request without body lines",
             [], [""] + HELP_TEXT +
             ["", "Did not find any command in your message.",
              "Sending help message.", ""], None),
            # Lines are read whole up to 10,240 bytes (a longer one in
            # pieces of 10,241); the echo line is cut to 10,239 characters.
            ("a long line is read whole",
             ["x" * 5000, "password demo-only-Tq83vLx", "addlist",
              "domain example.com", "listname long", "members"],
             [" 1: " + "x" * 5000, " 2: addlist",
              "    Created list long@example.com."], "long"),
            ("a line over the limit is echoed in pieces",
             ["x" * 12000, "password demo-only-Tq83vLx", "addlist",
              "domain example.com", "listname longer", "members"],
             [" 1: " + "x" * 10235, " 2: " + "x" * 1759, " 3: addlist",
              "    Created list longer@example.com."], "longer"),
        ]
        for i, (name, body, expected, listname) in enumerate(cases):
            with self.subTest(name):
                reply = self.deliver_body(body, name="layout%d.eml" % i)
                assert_lines(self, reply, reply_header() + expected + completion())
                if listname:
                    self.assertEqual(
                        self.home.settings().get("example.com\\%s\\Type" % listname), "8")

    def test_addlist_fields(self):
        """Field lines in any case and indentation, access defaults, owner and members."""
        body = ["password demo-only-Tq83vLx", "addlist",
                "  DOMAIN   example.com  ",
                "\tListName staff\t",
                "joinallow a",
                "LISTALLOW M",
                "postallow  R  ",
                "listmanager boss@example.com",
                "listowner owner@example.com",
                "listowner second@example.com",
                "an unknown line",
                "Members",
                "  <user1@domain1>",
                "\tplain@example.org  ",
                "no address here",
                "",
                "last@example.net"]
        reply = self.deliver_body(body)
        assert_lines(self, reply, reply_header() + [
            " 1: addlist", "    Created list staff@example.com."] + completion())
        self.assertEqual(self.new_settings(), {
            "example.com\\staff\\Type": "8",
            "example.com\\staff\\ListAllow": "M",
            "example.com\\staff\\PostAllow": "R",
            "example.com\\staff\\ListManager": "boss@example.com",
            "example.com\\staff\\ListOwner": "second@example.com",
        })
        # Leading whitespace goes, the rest of the line stays; an empty line
        # does not end the members.
        self.assertEqual(self.home.member_file("staff"),
                         b"<user1@domain1>\r\nplain@example.org  \r\n"
                         b"last@example.net\r\n")

    def test_header_only_request_gets_the_help_text(self):
        path = self.home.write_message(
            "header-only.eml",
            b"From: admin@example.com\r\nTo: listmanager@example.com\r\n"
            b"Subject: addlist\r\n")
        self.home.deliver(path)
        assert_lines(self, self.one_reply(), reply_header() + [""] + HELP_TEXT + [
            "", "Did not find any command in your message.",
            "Sending help message.", ""] + completion())
        self.assertEqual(self.new_settings(), {})

    def test_addlist_without_members_line(self):
        # Without "members" the list starts empty: the header's addresses are
        # never taken for members.
        body = ["password demo-only-Tq83vLx", "addlist", "domain example.com",
                "listname empty", "listowner owner@example.com"]
        reply = self.deliver_body(body)
        assert_lines(self, reply, reply_header() + [
            " 1: addlist", "    Created list empty@example.com."] + completion())
        self.assertEqual(self.new_settings(), {
            "example.com\\empty\\Type": "8",
            "example.com\\empty\\ListOwner": "owner@example.com",
        })
        self.assertEqual(self.home.member_file("empty"), b"")

    def test_lf_and_crlf_requests_give_the_same_report(self):
        for newline in ("\r\n", "\n"):
            with self.subTest(newline=repr(newline)):
                listname = "crlf" if newline == "\r\n" else "lf"
                path = self.home.write_message(
                    listname + ".eml", message(addlist_body(listname), newline=newline))
                self.home.deliver(path)
                assert_lines(self, self.one_reply(), reply_header() + [
                    " 1: addlist", "    Created list %s@example.com." % listname] +
                    completion())
                self.assertEqual(self.home.member_file(listname),
                                 b"<user1@example.org>\r\n")


def main():
    global VEXHOST, EXAMPLES
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    VEXHOST, EXAMPLES = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])


if __name__ == "__main__":
    main()
