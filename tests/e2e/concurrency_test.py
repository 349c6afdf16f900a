"""Four host threads hand 200 different addlist requests to MailExtension at
once; every list must be created exactly once and every report must be
complete and distinct.

usage: concurrency_test.py VEXHOST EXAMPLES_DIR [unittest options]
"""

import collections
import os
import re
import sys
import unittest

from vexhost_home import (Home, addlist_body, assert_lines,
                          assert_parses, completion, message, reply_header)

VEXHOST = None
EXAMPLES = None

REQUESTS = 200
THREADS = 4
CREATED = re.compile(r"    Created list (l\d{3})@example\.com\.")


class ConcurrencyTest(unittest.TestCase):

    def setUp(self):
        self.home = Home(VEXHOST, EXAMPLES)
        self.addCleanup(self.home.cleanup)

    def test_parallel_addlist(self):
        names = ["l%03d" % i for i in range(REQUESTS)]
        paths = []
        for name in names:
            members = ["<%s-a@example.org>" % name, "%s-b@example.net" % name]
            paths.append(self.home.write_message(
                name + ".eml", message(addlist_body(name, members=members))))
        self.home.deliver(*paths, threads=THREADS)

        replies = self.home.new_replies()
        self.assertEqual(len(replies), REQUESTS)
        created = collections.Counter()
        message_ids = set()
        for raw in replies:
            msg = assert_parses(self, raw)
            message_ids.add(str(msg["Message-Id"]))
            body = raw.decode("ascii").split("\r\n")
            line = len(reply_header()) + 1  # the header, then " 1: addlist"
            match = CREATED.fullmatch(body[line]) if len(body) > line else None
            self.assertIsNotNone(match, raw)
            name = match.group(1)
            created[name] += 1
            # Complete: every line in place, ending with the completion line.
            assert_lines(self, raw, reply_header() + [
                " 1: addlist", "    Created list %s@example.com." % name] +
                completion())
        # Each list was answered once, and no two reports share a name.
        self.assertEqual(sorted(created), names)
        self.assertEqual(set(created.values()), {1})
        self.assertEqual(len(message_ids), REQUESTS)

        events = self.home.events()
        self.assertEqual(collections.Counter(code for _, code, _ in events),
                         {3350: REQUESTS})
        self.assertEqual(sorted(text for _, _, text in events),
                         ["ListManager addlist %s@example.com" % n for n in names])

        settings = self.home.settings()
        for name in names:
            with self.subTest(list=name):
                self.assertEqual(settings.get("example.com\\%s\\Type" % name), "8")
                self.assertEqual(settings.get("example.com\\%s\\ListOwner" % name),
                                 "listmanager@example.com")
                self.assertEqual(
                    self.home.member_file(name),
                    ("<%s-a@example.org>\r\n%s-b@example.net\r\n" % (name, name)).encode())
        list_types = [k for k, v in settings.items() if k.endswith("\\Type")]
        self.assertEqual(len(list_types), REQUESTS)
        self.assertEqual(self.home.account_dirs(), names)
        # Every reply file was handed over and deleted.
        self.assertEqual(os.listdir(os.path.join(self.home.path, "tmp")), [])


def main():
    global VEXHOST, EXAMPLES
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    VEXHOST, EXAMPLES = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])


if __name__ == "__main__":
    main()
