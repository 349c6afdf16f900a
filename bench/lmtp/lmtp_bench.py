#!/usr/bin/env python3
"""Requests per second through vexhost lmtp beside vexhost deliver started
once per message, the way a pipe transport runs it.

Two kinds of request: a help-text request (a message without a command or a
password line: no password check) and an addlist request (a new list each,
password checked, settings, member file and reply written).  Each kind runs
through

  deliver     one "vexhost deliver --sender ... --recipient ... -" process
              per message, the message on standard input (the baseline)
  lmtp x1     one LMTP connection, messages one after another
  lmtp x4     four LMTP connections at once (--threads 4)

all against one fresh home each, in this one run.  The lines printed last
are the throughput ratios of each LMTP form to the per-message processes
(2.0: twice the requests per second).

usage: lmtp_bench.py VEXHOST EXAMPLES_DIR [--requests N]
"""

import argparse
import os
import smtplib
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))

from lmtp_server import LmtpServer  # noqa: E402
from vexhost_home import (ADMIN, LIST_MANAGER, Home, addlist_body,  # noqa: E402
                          message)

CONNECTIONS = 4


def help_request(i):
    return message(["Please tell me what you can do (%d)." % i])


def addlist_request(i):
    return message(addlist_body("b%05d" % i))


def run_deliver(home, requests):
    """Seconds for one deliver process per message."""
    argv = [home.vexhost, "deliver", "--home", home.path,
            "--sender", ADMIN, "--recipient", LIST_MANAGER, "-"]
    start = time.perf_counter()
    for data in requests:
        done = subprocess.run(argv, input=data, env=home.env, capture_output=True)
        if done.returncode != 0:
            raise SystemExit("deliver exited %d: %s" % (done.returncode, done.stderr.decode()))
    return time.perf_counter() - start


def run_lmtp(home, requests, connections):
    """Seconds for every message over `connections` LMTP connections at once
    (the server's start is not counted: it happens once per machine)."""
    server = LmtpServer(home, "--connections", str(connections),
                        "--threads", str(connections))
    failures = []

    def client(share):
        lmtp = smtplib.LMTP(server.socket_path)
        lmtp.ehlo("bench.example")
        for data in share:
            lmtp.mail(ADMIN)
            lmtp.rcpt(LIST_MANAGER)
            code, text = lmtp.data(data)
            if code != 250:
                failures.append((code, text))
        lmtp.quit()

    threads = [threading.Thread(target=client, args=(requests[i::connections],))
               for i in range(connections)]
    try:
        start = time.perf_counter()
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        elapsed = time.perf_counter() - start
    finally:
        code = server.stop()
    if failures or code != 0:
        raise SystemExit("lmtp failed: exit %s, replies %r" % (code, failures[:3]))
    return elapsed


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("vexhost")
    parser.add_argument("examples")
    parser.add_argument("--requests", type=int, default=200)
    args = parser.parse_args()

    rates = {}
    print("%-10s %-9s %9s %12s" % ("request", "mode", "requests", "requests/s"))
    for kind, make in (("help", help_request), ("addlist", addlist_request)):
        requests = [make(i) for i in range(args.requests)]
        for mode in ("deliver", "lmtp x1", "lmtp x%d" % CONNECTIONS):
            home = Home(args.vexhost, args.examples)
            try:
                if mode == "deliver":
                    seconds = run_deliver(home, requests)
                else:
                    seconds = run_lmtp(home, requests, int(mode.split("x")[1]))
                replies = len(home.outbox())
            finally:
                home.cleanup()
            if replies != len(requests):
                raise SystemExit("%s %s: %d replies for %d requests" % (kind, mode, replies, len(requests)))
            rates[kind, mode] = len(requests) / seconds
            print("%-10s %-9s %9d %12.1f" % (kind, mode, len(requests), rates[kind, mode]))
    for kind in ("help", "addlist"):
        for mode in ("lmtp x1", "lmtp x%d" % CONNECTIONS):
            print("%s %s over deliver per message throughput ratio: %.3f"
                  % (kind, mode, rates[kind, mode] / rates[kind, "deliver"]))


if __name__ == "__main__":
    main()
