#!/usr/bin/env python3
"""An update storm: several stations change the same few people through the people update rule
as fast as they can for some minutes, on a private PostgreSQL server (or SQLite files), and
the result is checked for lost updates.

    scripts/update-storm.py [--stations 4] [--seconds 180] [--people 12] [--sqlite] [--build build]
                            [--restarts N]

Every change a station reports accepted names the value it replaced (the saved copy it started
from). No update is lost when, for each person, the accepted changes form one chain from the
value first stored to the value stored at the end: no two of them replaced the same value (that
would be a change written over another without seeing it) and every replaced value was stored
before. With --restarts the server is stopped and started again N times during the run (fast
and immediate stops in turn): a change saved although its station was told it failed (a commit
whose answer was lost) breaks the chain as well. Not part of CI: it runs for minutes.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time
from collections import defaultdict

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--stations", type=int, default=4)
    parser.add_argument("--seconds", type=int, default=180)
    parser.add_argument("--people", type=int, default=12)
    parser.add_argument("--sqlite", action="store_true", help="SQLite files in a folder instead of the server")
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--restarts", type=int, default=0, help="server restarts during the run")
    args = parser.parse_args()
    station = os.path.join(args.build, "tests/station/other_station")
    sample = os.path.join(args.build, "tools/zavodemo-sample-data")
    cluster = os.path.join(ROOT, "tests/postgres/cluster.sh")

    work = tempfile.mkdtemp(prefix="zavo-storm-")
    state = os.path.join(work, "cluster.state")
    try:
        if args.sqlite:
            where = os.path.join(work, "files")
            subprocess.run([sample, "--people", str(args.people), "--dir", where], check=True, capture_output=True)
        else:
            subprocess.run([cluster, "start", state], check=True)
            where = next(l[4:].strip() for l in open(state) if l.startswith("URL="))
            subprocess.run([sample, "--people", str(args.people), "--database", where], check=True,
                           capture_output=True)
        initial = stored(station, where, args)
        names = sorted(initial)
        print(f"{args.stations} stations, {args.seconds} s, {len(names)} people "
              f"({'SQLite' if args.sqlite else 'server over TCP loopback'})")
        # The test cluster acknowledges commits before they are on disk, which a crash (an
        # immediate stop) undoes; the stations ask for durable commits, as a real server gives.
        durable = where if args.sqlite or not args.restarts else where + "?options=-csynchronous_commit%3Don"
        procs = [subprocess.Popen([station, durable, "storm", f"S{i}", str(args.seconds)] + names,
                                  stdout=subprocess.PIPE, text=True) for i in range(args.stations)]
        restart(cluster, state, args)
        accepted = defaultdict(list)  # name -> [(before, after)]
        refused = 0
        for p in procs:
            out, _ = p.communicate()
            for line in out.splitlines():
                if line.startswith("ok "):
                    name, before, after = line[3:].split("|")
                    accepted[name].append((before, after))
                elif line == "refused":
                    refused += 1
        final = stored(station, where, args)
        lost = 0
        broken = 0
        for name in names:
            changes = accepted[name]
            befores = [b for b, _ in changes]
            lost += len(befores) - len(set(befores))
            # Follow the chain from the first value; it must use every change and end at the final.
            after_of = {b: a for b, a in changes}
            value, steps = initial[name], 0
            while value in after_of and steps <= len(changes):
                value, steps = after_of[value], steps + 1
            if steps != len(changes) or value != final[name]:
                broken += 1
        total = sum(len(c) for c in accepted.values())
        print(f"accepted {total} changes, refused {refused} (warning 15), lost updates {lost}, "
              f"people whose changes do not chain to the stored value {broken}")
        return 0 if lost == 0 and broken == 0 and total > 0 else 1
    finally:
        if not args.sqlite:
            subprocess.run([cluster, "stop", state])
        subprocess.run(["rm", "-rf", work])


def restart(cluster, state, args):
    """Stops the server and starts it again, `args.restarts` times spread over the run."""
    if args.sqlite or args.restarts == 0:
        return
    pause = args.seconds / (args.restarts + 1)
    for n in range(args.restarts):
        time.sleep(pause)
        mode = "fast" if n % 2 == 0 else "immediate"
        subprocess.run([cluster, "halt", state, mode], check=True)
        subprocess.run([cluster, "resume", state], check=True)
        print(f"restart {n + 1} ({mode})", flush=True)


def stored(station, where, args):
    """addr1 of every person whose name is theirs alone, read from the store directly."""
    if args.sqlite:
        import sqlite3
        rows = sqlite3.connect(os.path.join(where, "ZAVODEM1.db")).execute("SELECT NAME, ADDR1 FROM records")
        pairs = list(rows)
    else:
        out = subprocess.run(["psql", "-X", "-At", "-F", "|", where, "-c", "SELECT name, addr1 FROM zavodem1"],
                             check=True, capture_output=True, text=True).stdout
        pairs = [tuple(l.split("|", 1)) for l in out.splitlines()]
    counts = defaultdict(int)
    for n, _ in pairs:
        counts[n] += 1
    return {n: a for n, a in pairs if counts[n] == 1}  # people of a name of their own


if __name__ == "__main__":
    sys.exit(main())
