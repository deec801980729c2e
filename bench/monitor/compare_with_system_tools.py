#!/usr/bin/env python3
"""Runs, side by side at a one-second refresh, the measuring loop (`mavrel-inspect monitor`) and btop in a
pseudo-terminal (update interval 1000 ms set in its own config under a temporary HOME), and prints the CPU time
each used over the same steady window and their ratio; over the same window `ps aux` runs once a second, and the
CPU time of its runs (each run's own, as its parent reaps it) is printed beside them.

The work is the same on both sides by default: the loop runs every service on every beat (`--same-work`), as
btop samples everything every second; `--application-subscription` runs the application's own subscription
instead (processes every 4th beat, most services every 2nd). The window starts after a warm-up, so neither
side's start-up is counted, and both are read at the same moments from /proc (every thread of each program).

The loop runs with `--quiet` (each beat's line lists the services that reported instead of encoding every
report), so what is counted is the loop and not the encoding of its output. The default warm-up is longer than
the PCI name table's idle time, so the table read at start-up and dropped after it counts as start-up.

`--processes N` keeps N extra sleeping processes alive for the run (at most 10,000), ended afterwards.
`--before DIR` also runs the loop of another build (for example the one before a change) over the same seconds,
so both are measured side by side against the same btop.
`--bench` also prints the monitor benchmark's cost of one process sample per process.

usage: compare_with_system_tools.py [--seconds N] [--warmup N] [--processes N] [--build DIR] [--before DIR]
                                    [--application-subscription] [--bench]
"""
import argparse
import fcntl
import json
import os
import pty
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shell"))
from idle import process_cpu_seconds as cpu_of_pid, stop  # noqa: E402

MAX_PROCESSES = 10_000


def process_count():
    return sum(1 for name in os.listdir("/proc") if name.isdigit())


class SleepingProcesses:
    """N `sleep` processes in one process group of their own, ended when the block is left."""

    def __init__(self, count):
        self.count = count
        self.children = []

    def __enter__(self):
        group = 0
        try:
            for _ in range(self.count):
                # The first starts the group, the others join it, so one signal ends them all.
                child = subprocess.Popen(["sleep", "100000"], process_group=group, stdin=subprocess.DEVNULL,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                group = group or child.pid
                self.children.append(child)
        except BaseException:
            self.__exit__()
            raise
        return self

    def __exit__(self, *exc):
        if self.children:
            try:
                os.killpg(self.children[0].pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            for child in self.children:
                child.wait()
        return False


class PsOnceASecond:
    """`ps aux` run once a second for `runs` seconds on a thread of its own, output discarded: the CPU time of
    every run (user + system, from wait4) and how many ran."""

    COMMAND = ["ps", "aux"]

    def __init__(self, runs):
        self.runs = runs
        self.ran = 0
        self.cpu = 0.0
        self.error = None
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        try:
            devnull = [(os.POSIX_SPAWN_OPEN, fd, os.devnull, os.O_WRONLY, 0) for fd in (1, 2)]
            start = time.monotonic()
            for i in range(self.runs):
                time.sleep(max(0.0, start + i - time.monotonic()))
                pid = os.posix_spawnp(self.COMMAND[0], self.COMMAND, os.environ, file_actions=devnull)
                _, status, usage = os.wait4(pid, 0)
                if os.waitstatus_to_exitcode(status) != 0:
                    raise RuntimeError(f"{' '.join(self.COMMAND)} ended with status {os.waitstatus_to_exitcode(status)}")
                self.cpu += usage.ru_utime + usage.ru_stime
                self.ran += 1
        except Exception as e:  # reported by the caller, on the main thread
            self.error = e

    def result(self):
        self.thread.join()
        if self.error:
            sys.exit(f"ps failed: {self.error}")
        return self.cpu, self.ran


class Btop:
    def __init__(self):
        self.home = tempfile.mkdtemp(prefix="mavrel-btop-")
        conf_dir = os.path.join(self.home, ".config", "btop")
        os.makedirs(conf_dir)
        with open(os.path.join(conf_dir, "btop.conf"), "w") as f:
            f.write("update_ms = 1000\n")
        env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"), TERM="xterm-256color",
                   LANG="C.UTF-8", LC_ALL="C.UTF-8")
        self.master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 40, 120, 0, 0))
        self.proc = subprocess.Popen(["btop"], stdin=slave, stdout=slave, stderr=slave, env=env, start_new_session=True)
        os.close(slave)
        self.stop = threading.Event()
        self.reader = threading.Thread(target=self.drain, daemon=True)
        self.reader.start()

    def drain(self):
        while not self.stop.is_set():
            try:
                if not os.read(self.master, 65536):
                    break
            except OSError:
                break

    def close(self):
        stop(self.proc)
        self.stop.set()
        os.close(self.master)
        shutil.rmtree(self.home, ignore_errors=True)


def supports_quiet(inspect):
    """Whether the tool's monitor area knows --quiet (a build from before it encodes every report instead)."""
    listing = subprocess.run([inspect], capture_output=True, text=True).stdout
    return "--quiet" in listing


def side_by_side(inspects, seconds, warmup, same_work):
    """CPU seconds of each loop (one per inspect tool) and of btop over the same window, and of `ps` run once a
    second over it: ([loops], btop, (ps, runs))."""
    beats = warmup + seconds + 30  # more than the window needs; the loops are ended once they are read
    arguments = ["monitor", "--beats", str(beats)] + (["--same-work"] if same_work else [])
    loops = []
    btop = None
    try:
        for inspect in inspects:
            quiet = ["--quiet"] if supports_quiet(inspect) else []
            loops.append(subprocess.Popen([inspect] + arguments + quiet, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        btop = Btop()
        time.sleep(warmup)
        if any(loop.poll() is not None for loop in loops) or btop.proc.poll() is not None:
            sys.exit("a measuring loop or btop ended during the warm-up")
        pids = [loop.pid for loop in loops] + [btop.proc.pid]
        start = [cpu_of_pid(pid) for pid in pids]
        ps = PsOnceASecond(seconds)
        time.sleep(seconds)
        end = [cpu_of_pid(pid) for pid in pids]
        ps_used = ps.result()
    finally:
        for loop in loops:
            stop(loop, timeout=10)
        if btop:
            btop.close()
    used = [b - a for a, b in zip(start, end)]
    return used[:-1], used[-1], ps_used


def run_bench(build):
    exe = os.path.join(build, "bench", "monitor", "monitor_bench")
    out = subprocess.run([exe, "--benchmark_filter=BM_ProcessSample", "--benchmark_format=json"],
                         capture_output=True, text=True, check=True).stdout
    rows = [b for b in json.loads(out)["benchmarks"] if b.get("run_type", "iteration") == "iteration"]
    return [(b["name"], b["cpu_time"], b.get("processes", 0)) for b in rows]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=int, default=60)
    parser.add_argument("--warmup", type=int, default=15)
    parser.add_argument("--processes", type=int, default=0, help="extra sleeping processes kept alive for the run")
    parser.add_argument("--build", default=os.path.join(here, "..", "..", "build"))
    parser.add_argument("--before", help="the build folder of a second loop measured over the same seconds")
    parser.add_argument("--application-subscription", action="store_true")
    parser.add_argument("--bench", action="store_true")
    args = parser.parse_args()
    if args.seconds < 2:
        parser.error("--seconds must be at least 2")
    if args.warmup < 2:
        parser.error("--warmup must be at least 2")
    if not 0 <= args.processes <= MAX_PROCESSES:
        parser.error(f"--processes must be from 0 to {MAX_PROCESSES}")
    inspect = os.path.join(args.build, "tools", "inspect", "mavrel-inspect")
    for tool in ("btop", "ps", "sleep"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is not installed (scripts/install-deps.sh installs it)")
    inspects = [inspect]
    if args.before:
        inspects.append(os.path.join(args.before, "tools", "inspect", "mavrel-inspect"))
    for tool in inspects:
        if not os.access(tool, os.X_OK):
            sys.exit(f"{tool} is not built")

    same_work = not args.application_subscription
    with SleepingProcesses(args.processes):
        processes = process_count()
        loops, btop, (ps, ps_runs) = side_by_side(inspects, args.seconds, args.warmup, same_work)
        bench = run_bench(args.build) if args.bench else []

    work = "every service every beat" if same_work else "the application's subscription"
    print(f"side by side for {args.seconds} s after {args.warmup} s of warm-up, one refresh per second, {processes} processes")
    names = ["measuring loop", "loop before"]
    for name, loop in zip(names, loops):
        print(f"  {name} (mavrel-inspect monitor, {work}): {loop:.3f} s CPU")
    print(f"  btop:                                     {btop:.3f} s CPU")
    print(f"  {f'ps aux, once a second ({ps_runs} runs):':<42}{ps:.3f} s CPU")
    for name, loop in zip(names, loops):
        if btop > 0:
            print(f"  ratio {name} / btop: {loop / btop:.3f}" + ("  (goal at most 0.25)" if same_work else "  (unequal work)"))
        if ps > 0:
            print(f"  ratio {name} / ps: {loop / ps:.3f}")
    if processes:
        per = lambda cpu: cpu / args.seconds / processes * 1e6
        for name, loop in zip(names, loops):
            print(f"  per process per second: {name} {per(loop):.1f} us, btop {per(btop):.1f} us, ps {per(ps):.1f} us"
                  " (fixed costs included)")
    for name, cpu_us, counted in bench:
        per = f", {cpu_us / counted:.2f} us per process" if counted else ""
        print(f"{name}: {cpu_us:.0f} us CPU per sample of {counted:.0f} processes{per}")


if __name__ == "__main__":
    main()
