"""Delivery that never loses a request, a reply or part of a list.

usage: delivery_test.py VEXHOST EXAMPLES_DIR FAULTINJECT_SO TEST [unittest options]

TEST is one of
  fault_injection   every write, create, rename and fsync of an addlist
                    delivery fails in turn (ENOSPC or EROFS, through the
                    LD_PRELOAD interposer): each run ends 0 with a complete
                    list and reply, or 75; a clean redelivery then ends 0
                    with one complete list and one reply
  crash             deliveries killed with SIGKILL at random moments; after
                    redelivering every request each list is complete with
                    one reply, the registry is intact, clean-up leaves no
                    temporary file
  concurrent_create eight processes create one list: one wins, the list
                    holds exactly the winner's settings and members
  submission_queue  a failing and a hanging submission command: the reply
                    stays queued, "outbox flush" sends it once the command works
"""

import concurrent.futures
import os
import random
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import time
import unittest

from vexhost_home import (DOMAIN, Home, addlist_body, assert_parses, read_outbox_file,
                          message)

VEXHOST = None
EXAMPLES = None
FAULTINJECT = None

EX_TEMPFAIL = 75
KINDS = ("write", "create", "rename", "fsync")


def list_request(name, members, manager="boss@example.com", post="M",
                 extra_headers=()):
    """An addlist request with a manager, a post rule and the given members."""
    body = addlist_body(name, members=members)
    body[2:2] = ["postallow " + post, "listmanager " + manager]
    return message(body, extra_headers=extra_headers)


class State:
    """What a home holds, read straight from its files."""

    def __init__(self, home_path):
        self.path = home_path

    def settings(self, listname):
        prefix = "%s\\%s\\" % (DOMAIN, listname)
        with sqlite3.connect(os.path.join(self.path, "registry.db")) as db:
            rows = db.execute("SELECT key, value FROM host_settings").fetchall()
        return {k[len(prefix):]: v for k, v in rows
                if k.lower().startswith(prefix.lower())}

    def members(self, listname):
        path = os.path.join(self.path, "domains", DOMAIN, listname,
                            "member.txt")
        if not os.path.exists(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def replies(self):
        """Every message in the outbox (new/ and cur/), as bytes."""
        out = []
        for sub in ("new", "cur"):
            folder = os.path.join(self.path, "outbox", sub)
            for name in sorted(os.listdir(folder)):
                out.append(read_outbox_file(os.path.join(folder, name)))
        return out

    def temporary_files(self):
        out = []
        for sub in ("tmp", os.path.join("outbox", "tmp")):
            folder = os.path.join(self.path, sub)
            out += [os.path.join(folder, n) for n in os.listdir(folder)]
        return out


def expected_members(members):
    return b"".join(m.encode() + b"\r\n" for m in members)


class DeliveryTest(unittest.TestCase):

    def setUp(self):
        self.home = Home(VEXHOST, EXAMPLES)
        self.addCleanup(self.home.cleanup)

    def run_vexhost(self, home_path, *args, env=None, timeout=120):
        argv = [VEXHOST, args[0], "--home", home_path, *args[1:]]
        return subprocess.run(argv, env=env or self.home.env,
                              capture_output=True, timeout=timeout)

    def assert_complete(self, state, listname, members, manager, post,
                        replies=1):
        """The whole list, and its one report saying it was created."""
        self.assertEqual(state.settings(listname), {
            "Type": "8", "PostAllow": post, "ListManager": manager,
            "ListOwner": "listmanager@example.com"})
        self.assertEqual(state.members(listname), expected_members(members))
        got = state.replies()
        self.assertEqual(len(got), replies)
        for raw in got:
            assert_parses(self, raw)
        created = [r for r in got
                   if b"    Created list %s@example.com." % listname.encode() in r]
        self.assertEqual(len(created), 1)

    # ---- fault injection

    def complete_problems(self, state, listname, members, manager, post):
        """What keeps the list and its one report from being complete (empty: nothing)."""
        problems = []
        settings = state.settings(listname)
        want = {"Type": "8", "PostAllow": post, "ListManager": manager,
                "ListOwner": "listmanager@example.com"}
        if settings != want:
            problems.append("settings %r" % settings)
        if state.members(listname) != expected_members(members):
            problems.append("member file differs")
        got = state.replies()
        created = [r for r in got
                   if b"    Created list %s@example.com." % listname.encode() in r]
        if len(got) != 1 or len(created) != 1:
            problems.append("%d reports, %d saying created" % (len(got), len(created)))
        return problems

    def test_fault_injection(self):
        members = ["<member%04d@example.org>" % i for i in range(1500)]
        request = self.home.write_message(
            "big.eml", list_request("big", members))
        template = self.home.path

        def fresh(work):
            shutil.rmtree(work, ignore_errors=True)
            shutil.copytree(template, work, symlinks=True)
            return State(work)

        def faulted_env(**extra):
            env = dict(self.home.env)
            env["LD_PRELOAD"] = FAULTINJECT
            # An ASan build finds the interposer loaded before its runtime.
            env["ASAN_OPTIONS"] = ":".join(
                filter(None, [env.get("ASAN_OPTIONS"),
                              "verify_asan_link_order=0"]))
            env.update(extra)
            return env

        # A clean run counts the calls.
        work = os.path.join(self.home.top, "work")
        fresh(work)
        count_file = os.path.join(self.home.top, "counts")
        done = self.run_vexhost(work, "deliver", request,
                                env=faulted_env(VEX_FAULT_COUNT=count_file))
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(count_file) as f:
            counts = dict((k, int(v)) for k, v in
                          (w.split("=") for w in f.read().split()))
        self.assertEqual(set(counts), set(KINDS))
        for kind in KINDS:
            self.assertGreater(counts[kind], 0, kind)

        def one_run(kind, n):
            """One delivery with one failed call, then a clean one if it asked for a retry."""
            code = "ENOSPC" if n % 2 else "EROFS"
            label = "%s #%d (%s)" % (kind, n, code)
            work = os.path.join(self.home.top, "work-%s-%d" % (kind, n))
            state = fresh(work)
            try:
                done = self.run_vexhost(
                    work, "deliver", request,
                    env=faulted_env(VEX_FAULT_CALL=kind, VEX_FAULT_N=str(n),
                                    VEX_FAULT_ERRNO=code))
                if done.returncode == 0:
                    return label, 0, self.complete_problems(
                        state, "big", members, "boss@example.com", "M")
                if done.returncode != EX_TEMPFAIL:
                    return label, done.returncode, [done.stderr.decode(errors="replace")]
                problems = []
                # A list is visible only once its report is stored.
                if (state.settings("big").get("Type") == "8"
                        and not any(b"Created list big@" in r for r in state.replies())):
                    problems.append("list visible without its report")
                again = self.run_vexhost(work, "deliver", request)
                if again.returncode != 0:
                    problems.append("redelivery exited %d" % again.returncode)
                problems += self.complete_problems(
                    state, "big", members, "boss@example.com", "M")
                return label, EX_TEMPFAIL, problems
            finally:
                shutil.rmtree(work, ignore_errors=True)

        runs = [(kind, n) for kind in KINDS for n in range(1, counts[kind] + 1)]
        with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
            results = list(pool.map(lambda run: one_run(*run), runs))
        outcomes = {}
        for label, code, problems in results:
            outcomes[code] = outcomes.get(code, 0) + 1
            with self.subTest(run=label):
                self.assertIn(code, (0, EX_TEMPFAIL))
                self.assertEqual(problems, [])
        # Both outcomes occur: the faults reach the writes they are meant for.
        self.assertGreater(outcomes.get(EX_TEMPFAIL, 0), 0)
        self.assertGreater(outcomes.get(0, 0), 0)

    # ---- crash

    def test_crash(self):
        lists = 30
        kills = 200
        state = State(self.home.path)
        requests = {}
        for i in range(lists):
            name = "crash%02d" % i
            members = ["<%s-%d@example.org>" % (name, j) for j in range(50)]
            requests[name] = (self.home.write_message(
                name + ".eml", list_request(name, members)), members)

        # How long one delivery takes here (an ASan build is slower).
        first = "crash00"
        started = time.monotonic()
        done = self.run_vexhost(self.home.path, "deliver", requests[first][0])
        self.assertEqual(done.returncode, 0, done.stderr)
        duration = time.monotonic() - started

        test_start = time.time()
        rng = random.Random(12)
        killed = 0
        budget = time.monotonic() + 45
        while killed < kills and time.monotonic() < budget:
            name = rng.choice(sorted(requests))
            proc = subprocess.Popen(
                [VEXHOST, "deliver", "--home", self.home.path,
                 requests[name][0]],
                env=self.home.env, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL)
            time.sleep(rng.uniform(0, duration * 1.2))
            if proc.poll() is None:
                proc.send_signal(signal.SIGKILL)
                killed += 1
            proc.wait()
            self.assertIn(proc.returncode, (0, EX_TEMPFAIL, -signal.SIGKILL))
        # Time bounds the loop: on a loaded machine (CI runs the sanitizer
        # suite two tests at a time) fewer kills fit in it, but still enough
        # to hit deliveries at every stage.
        self.assertGreaterEqual(killed, 20)

        # The kills left half-made lists behind (claims that were never committed).
        pending = [n for n in requests
                   if state.settings(n).get("Type", "").startswith("pending ")]
        if os.environ.get("VEX_TEST_VERBOSE"):
            print("killed %d, %d lists pending, %d temporary files"
                  % (killed, len(pending), len(state.temporary_files())), file=sys.stderr)
        # The kills hit the deliveries at work, not only their start-up.
        self.assertTrue(pending or state.temporary_files())

        # The mail server delivers every request again.
        for name, (path, _) in sorted(requests.items()):
            done = self.run_vexhost(self.home.path, "deliver", path)
            self.assertEqual(done.returncode, 0, (name, done.stderr))

        replies = state.replies()
        for name, (_, members) in sorted(requests.items()):
            with self.subTest(list=name):
                self.assertEqual(state.settings(name), {
                    "Type": "8", "PostAllow": "M",
                    "ListManager": "boss@example.com",
                    "ListOwner": "listmanager@example.com"})
                self.assertEqual(state.members(name), expected_members(members))
                mine = [r for r in replies
                        if b"Created list %s@" % name.encode() in r]
                self.assertEqual(len(mine), 1)
        self.assertEqual(len(replies), lists)
        with sqlite3.connect(os.path.join(self.home.path, "registry.db")) as db:
            self.assertEqual(db.execute("PRAGMA integrity_check").fetchall(),
                             [("ok",)])

        # A clean-up run removes what the kills left in the temporary folders.
        self.home.run("setting", "set", "TempMaxAge", "1")
        time.sleep(2.1)
        self.home.deliver(self.home.example("no_command.eml"))
        for path in state.temporary_files():
            self.assertGreaterEqual(os.stat(path).st_mtime, test_start,
                                    path)
        self.assertEqual(state.temporary_files(), [])

    # ---- eight processes, one list

    def test_concurrent_create(self):
        contenders = 8
        requests = []
        for i in range(contenders):
            members = ["<c%d-%d@example.org>" % (i, j) for j in range(100)]
            requests.append((self.home.write_message(
                "team%d.eml" % i,
                list_request("team", members, manager="boss%d@example.com" % i,
                             post="P%d" % i)), members))
        procs = [subprocess.Popen(
            [VEXHOST, "deliver", "--home", self.home.path, path],
            env=self.home.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            for path, _ in requests]
        for proc in procs:
            _, err = proc.communicate(timeout=120)
            self.assertEqual(proc.returncode, 0, err)

        state = State(self.home.path)
        replies = state.replies()
        self.assertEqual(len(replies), contenders)
        created = [r for r in replies if b"    Created list team@example.com." in r]
        refused = [r for r in replies if b"*** list already exists." in r]
        self.assertEqual((len(created), len(refused)), (1, contenders - 1))
        settings = state.settings("team")
        winner = int(re.fullmatch(r"boss(\d)@example\.com",
                                  settings["ListManager"]).group(1))
        self.assertEqual(settings, {
            "Type": "8", "PostAllow": "P%d" % winner,
            "ListManager": "boss%d@example.com" % winner,
            "ListOwner": "listmanager@example.com"})
        self.assertEqual(state.members("team"),
                         expected_members(requests[winner][1]))
        events = [e for e in self.home.events() if e[1] == 3350]
        self.assertEqual(events, [(2, 3350, "ListManager addlist team@example.com")])

        # Everything the host made is its owner's alone: the registry's WAL
        # and shared-memory files, the member file, the outbox, the log.
        seen = set()
        for folder, dirs, files in os.walk(self.home.path):
            self.assertEqual(os.stat(folder).st_mode & 0o777, 0o700, folder)
            for name in files:
                path = os.path.join(folder, name)
                self.assertEqual(os.stat(path).st_mode & 0o077, 0, path)
                seen.add(name)
        self.assertTrue({"registry.db", "member.txt", "events.log"} <= seen, seen)

    # ---- the submission queue

    def write_script(self, name, text):
        path = os.path.join(self.home.top, name)
        with open(path, "w") as f:
            f.write("#!/bin/sh\n" + text)
        os.chmod(path, 0o700)
        return path

    def queued(self):
        text = self.home.run("outbox", "list").stdout.decode()
        return [line for line in text.splitlines() if line]

    def test_submission_queue(self):
        sent_dir = os.path.join(self.home.top, "sent")
        os.mkdir(sent_dir)
        working = self.write_script(
            "relay", 'n=$(ls "%s" | wc -l)\n'
            'cat > "%s/$n.eml"\nprintf "%%s\\n" "$@" > "%s/$n.args"\n'
            % (sent_dir, sent_dir, sent_dir))
        hanging = self.write_script("hang", "sleep 30\n")
        self.home.run("setting", "set", "SubmitTimeout", "1")

        cases = [
            ("failing", "/bin/false"),
            ("missing", os.path.join(self.home.top, "no-such-relay")),
            ("hanging", hanging),
        ]
        for i, (label, command) in enumerate(cases):
            with self.subTest(command=label):
                self.home.run("setting", "set", "SubmitCommand", command)
                request = self.home.write_message(
                    "q%d.eml" % i, message(addlist_body("queue%d" % i)))
                started = time.monotonic()
                done = self.home.run("deliver", request)
                self.assertEqual(done.returncode, 0)
                # The hanging command is killed after its second, not waited for.
                self.assertLess(time.monotonic() - started, 20)
                self.assertEqual(len(self.queued()), i + 1)
                self.assertEqual(os.listdir(sent_dir), [])
        tries = []
        for line in self.queued():
            tries.append(int(re.search(r"tries=(\d+)", line).group(1)))
            self.assertIn("to=<admin@example.com>", line)
        # Each its own try, and the two later deliveries each retried the queue once.
        self.assertEqual(sum(tries), 3 + 2)
        self.assertTrue(all(t >= 1 for t in tries))
        self.assertTrue(any(e for e in open(os.path.join(self.home.path, "events.log"))
                            if " 9001 " in e))

        # A flush without a working command keeps everything queued.
        done = self.home.run("outbox", "flush", check=False)
        self.assertEqual(done.returncode, EX_TEMPFAIL)

        self.home.run("setting", "set", "SubmitCommand", working + " -i")
        done = self.home.run("outbox", "flush")
        self.assertRegex(done.stdout.decode(), r"^3 sent, 0 failed, 0 held")
        self.assertEqual(self.queued(), [])
        sent = sorted(n for n in os.listdir(sent_dir) if n.endswith(".eml"))
        self.assertEqual(len(sent), 3)
        cur = os.listdir(os.path.join(self.home.path, "outbox", "cur"))
        self.assertEqual(len(cur), 3)
        self.assertTrue(all(n.endswith(":2,S") for n in cur))
        for n in sent:
            with open(os.path.join(sent_dir, n), "rb") as f:
                raw = f.read()
            self.assertIn(b"Created list queue", raw)
            # The submitted copy: no envelope lines of the outbox, LF line ends.
            self.assertFalse(raw.startswith(b"Return-Path:"), raw[:80])
            self.assertNotIn(b"\r\n", raw)
            with open(os.path.join(sent_dir, n[:-4] + ".args")) as f:
                self.assertEqual(f.read().splitlines(),
                                 ["-i", "--", "null@example.com",
                                  "admin@example.com"])
        # Nothing is sent twice.
        done = self.home.run("outbox", "flush")
        self.assertRegex(done.stdout.decode(), r"^0 sent")
        # A message put into new/ by hand has no recipient: held, never sent to nobody.
        with open(os.path.join(self.home.path, "outbox", "new", "by-hand"), "wb") as f:
            f.write(b"Return-Path: <x@example.com>\r\nSubject: hi\r\n\r\nbody\r\n")
        done = self.home.run("outbox", "flush")
        self.assertRegex(done.stdout.decode(), r"^0 sent, 0 failed, 1 held")
        self.assertRegex(self.queued()[0], r"^by-hand  tries=0  held  to=<>")
        os.remove(os.path.join(self.home.path, "outbox", "new", "by-hand"))
        self.assertEqual(len([n for n in os.listdir(sent_dir) if n.endswith(".eml")]), 3)

        # Bounded tries: a message that keeps failing is held, not tried again.
        self.home.run("setting", "set", "SubmitCommand", "/bin/false")
        self.home.run("setting", "set", "SubmitTries", "2")
        self.home.deliver(self.home.write_message(
            "held.eml", message(addlist_body("held"))))
        self.home.run("outbox", "flush", check=False)
        self.assertRegex(self.queued()[0], r"tries=2  held")
        done = self.home.run("outbox", "flush")
        self.assertRegex(done.stdout.decode(), r"^0 sent, 0 failed, 1 held")


def main():
    global VEXHOST, EXAMPLES, FAULTINJECT
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    VEXHOST, EXAMPLES, FAULTINJECT, name = sys.argv[1:5]
    unittest.main(argv=[sys.argv[0], "DeliveryTest.test_" + name]
                  + sys.argv[5:])


if __name__ == "__main__":
    main()
