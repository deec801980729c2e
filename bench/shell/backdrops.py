#!/usr/bin/env python3
"""What the animated backdrops cost: starts Mavrel under its own Xvfb once per page (the first run's onboarding
sheet, the Optimize, TRIM, Clean and Uninstall intros, and the dashboard as the page without a backdrop), lets it
settle, then prints for each the CPU it used over the measured seconds (its clock ticks, threads that ended
included, as a share of one core), its resident memory and its threads. Everything it started is ended when
the script returns.

usage: backdrops.py [--build DIR] [--settle SECONDS] [--seconds SECONDS] [--pages NAME,...]
"""
import argparse
import os
import shutil
import signal
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from idle import first_launch_done, process_cpu_seconds, start_under_xvfb, stop  # noqa: E402

# name: (page opened at start or None, whether the first launch's steps are done)
PAGES = {
    "onboarding": (None, False),
    "optimizer": ("optimizer", True),
    "trim": ("trim", True),
    "clean": ("clean", True),
    "uninstaller": ("uninstaller", True),
    "dashboard": (None, True),
}


def resident(pid):
    rss, threads = 0.0, 0
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                rss = int(line.split()[1]) / 1024
            elif line.startswith("Threads:"):
                threads = int(line.split()[1])
    return rss, threads


def measure_page(app, name, settle, seconds):
    page, onboarded = PAGES[name]
    state = tempfile.mkdtemp(prefix="mavrel-backdrop-")
    started = []
    try:
        if onboarded:
            first_launch_done(state)
        env = {"MAVREL_OPEN_PAGE": page} if page else {}
        process = start_under_xvfb([app], state, started, env)
        time.sleep(settle)
        if process.poll() is not None:
            print(f"{name:<12} Mavrel ended while settling")
            return None
        before, t0 = process_cpu_seconds(process.pid), time.monotonic()
        time.sleep(seconds)
        after, t1 = process_cpu_seconds(process.pid), time.monotonic()
        rss, threads = resident(process.pid)
        cores = (after - before) / (t1 - t0)
        print(f"{name:<12} CPU {cores:6.3f} cores over {t1 - t0:.0f} s, resident {rss:6.1f} MB, {threads} threads", flush=True)
        return cores
    finally:
        for p in reversed(started):
            stop(p)
        shutil.rmtree(state, ignore_errors=True)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(here, "..", "..", "build"))
    parser.add_argument("--settle", type=float, default=8)
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--pages", default=",".join(PAGES), help="of: " + ", ".join(PAGES))
    args = parser.parse_args()
    app = os.path.join(args.build, "src", "9-app", "Mavrel")
    if not os.access(app, os.X_OK):
        sys.exit(f"{app} is not built")
    if not shutil.which("Xvfb"):
        sys.exit("Xvfb is not installed")
    for name in args.pages.split(","):
        if name not in PAGES:
            sys.exit(f"no page {name}; pages: {', '.join(PAGES)}")
        measure_page(app, name, args.settle, args.seconds)


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    main()
