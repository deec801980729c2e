#!/usr/bin/env python3
"""How long a quit takes during the disk benchmark's write pass: runs the engine as the application does
(mavrel-diskbench-quit, 1 GB passes of 10 MB calls) in a new folder under --folder (a folder on the drive, not
tmpfs), waits for its first write pass to begin, sends SIGTERM at moments spread over that pass and times from the
signal to the process's end. A first few runs left alone measure the pass (from its start to its reported figure,
the flush included) that the moments are spread over. Prints the median and the maximum per build, the quits over
a second, and how many landed after the pass.

usage: quit_during_write.py [--build DIR] [--before DIR] [--quits N] [--folder DIR]
  --before also measures the program of another build (for example the one before a change).
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time


def start(program, folder):
    proc = subprocess.Popen([program, "--folder", folder], stdout=subprocess.PIPE, text=True)
    line = proc.stdout.readline().strip()
    if line != "write-pass":
        proc.kill()
        proc.wait()
        sys.exit(f"{program}: no write pass ({line!r})")
    return proc


def settle():
    os.sync()  # what a run left for the drive is not held against the next
    time.sleep(1)


def pass_length(program, folder, runs=3):
    lengths = []
    for _ in range(runs):
        proc = start(program, folder)
        began = time.monotonic()
        if proc.stdout.readline().strip() != "wrote":
            sys.exit(f"{program}: the write pass did not end")
        lengths.append(time.monotonic() - began)
        proc.send_signal(signal.SIGTERM)
        proc.wait()
        settle()
    return statistics.median(lengths)


def quits(program, folder, count):
    length = pass_length(program, folder)
    times, late = [], 0
    for i in range(count):
        proc = start(program, folder)
        time.sleep(length * (i + 0.5) / count)
        sent = time.monotonic()
        proc.send_signal(signal.SIGTERM)
        proc.wait()
        times.append(time.monotonic() - sent)
        if "wrote" in proc.stdout.read():
            late += 1
        left = os.listdir(folder)
        if left:
            sys.exit(f"{program}: left {left} behind")
        settle()
    return length, times, late


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(here, "..", "..", "build"))
    ap.add_argument("--before")
    ap.add_argument("--quits", type=int, default=20)
    ap.add_argument("--folder", default="/var/tmp")
    args = ap.parse_args()
    builds = ([("before", args.before)] if args.before else []) + [("this build", args.build)]
    folder = tempfile.mkdtemp(prefix="mavrel-quit-", dir=args.folder)
    try:
        for name, build in builds:
            program = os.path.join(build, "bench", "optimizer", "mavrel-diskbench-quit")
            length, times, late = quits(program, folder, args.quits)
            ms = [t * 1000 for t in times]
            print(f"{name}: write pass {length:.2f} s; quit median {statistics.median(ms):.0f} ms, "
                  f"max {max(ms):.0f} ms, {sum(t > 1000 for t in ms)} of {len(ms)} over 1 s, "
                  f"{late} after the pass; all (ms): {' '.join(f'{t:.0f}' for t in ms)}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
