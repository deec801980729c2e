#!/usr/bin/env python3
"""Runs, side by side for the same time at a one-second refresh, the measuring loop (mavrel-inspect monitor with
the application's subscription), btop in a pseudo-terminal (update interval 1000 ms set in its own config under
a temporary HOME) and `ps -e -o pid,pcpu,rss` once a second, then prints each one's CPU time and the ratios.
With --bench it also runs the monitor benchmark's process sample against one ps run.

usage: compare_with_system_tools.py [--seconds N] [--build DIR] [--bench]
"""
import argparse
import fcntl
import os
import pty
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_of_pid(pid):
    """CPU seconds (user + system) of a live process and its reaped children."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    utime, stime, cutime, cstime = (int(fields[i]) for i in (11, 12, 13, 14))
    return (utime + stime + cutime + cstime) / TICKS


def rusage_seconds(ru):
    return ru.ru_utime + ru.ru_stime


def run_loop(inspect, seconds, result):
    start = time.monotonic()
    proc = subprocess.Popen([inspect, "monitor", "--beats", str(seconds)], stdout=subprocess.DEVNULL)
    _, status, ru = os.wait4(proc.pid, 0)
    result["loop"] = rusage_seconds(ru)
    result["loop_wall"] = time.monotonic() - start
    result["loop_status"] = os.waitstatus_to_exitcode(status)


def run_ps(seconds, result):
    total = 0.0
    runs = 0
    next_at = time.monotonic()
    for _ in range(seconds):
        proc = subprocess.Popen(["ps", "-e", "-o", "pid,pcpu,rss"], stdout=subprocess.DEVNULL)
        _, _, ru = os.wait4(proc.pid, 0)
        total += rusage_seconds(ru)
        runs += 1
        next_at += 1.0
        time.sleep(max(0.0, next_at - time.monotonic()))
    result["ps"] = total
    result["ps_runs"] = runs


def run_btop(seconds, result):
    home = tempfile.mkdtemp(prefix="mavrel-btop-")
    try:
        conf_dir = os.path.join(home, ".config", "btop")
        os.makedirs(conf_dir)
        with open(os.path.join(conf_dir, "btop.conf"), "w") as f:
            f.write("update_ms = 1000\n")
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"), TERM="xterm-256color",
                   LANG="C.UTF-8", LC_ALL="C.UTF-8")
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 40, 120, 0, 0))
        proc = subprocess.Popen(["btop"], stdin=slave, stdout=slave, stderr=slave, env=env, start_new_session=True)
        os.close(slave)
        stop = threading.Event()

        def drain():
            while not stop.is_set():
                try:
                    if not os.read(master, 65536):
                        break
                except OSError:
                    break

        reader = threading.Thread(target=drain, daemon=True)
        reader.start()
        time.sleep(seconds)
        try:
            result["btop"] = cpu_of_pid(proc.pid)
        except OSError:
            result["btop"] = None
        proc.terminate()
        try:
            proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        stop.set()
        os.close(master)
    finally:
        shutil.rmtree(home, ignore_errors=True)


def run_bench(build):
    exe = os.path.join(build, "bench", "monitor", "monitor_bench")
    out = subprocess.run([exe, "--benchmark_filter=BM_ProcessSample|BM_PsRun", "--benchmark_format=json"],
                         capture_output=True, text=True, check=True).stdout
    import json
    rows = {b["name"].split("/")[0]: b for b in json.loads(out)["benchmarks"]}
    sample_us = rows["BM_ProcessSample"]["cpu_time"]
    ps_us = rows["BM_PsRun"]["real_time"]  # manual time: the CPU time ps itself used
    return sample_us, ps_us, rows["BM_ProcessSample"].get("processes")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=int, default=60)
    parser.add_argument("--build", default=os.path.join(here, "..", "..", "build"))
    parser.add_argument("--bench", action="store_true")
    args = parser.parse_args()
    if args.seconds < 2:
        parser.error("--seconds must be at least 2")
    inspect = os.path.join(args.build, "tools", "inspect", "mavrel-inspect")
    for tool in ("btop", "ps"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is not installed (scripts/install-deps.sh installs it)")
    if not os.access(inspect, os.X_OK):
        sys.exit(f"{inspect} is not built")

    result = {}
    threads = [threading.Thread(target=f, args=a) for f, a in
               ((run_loop, (inspect, args.seconds, result)), (run_btop, (args.seconds, result)), (run_ps, (args.seconds, result)))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()

    print(f"side by side for {args.seconds} s at one refresh per second")
    print(f"  measuring loop (mavrel-inspect monitor): {result['loop']:.3f} s CPU (exit {result['loop_status']})")
    btop = result.get("btop")
    print(f"  btop:                                    {btop:.3f} s CPU" if btop is not None else "  btop: ended early")
    print(f"  ps -e -o pid,pcpu,rss, {result['ps_runs']} runs:           {result['ps']:.3f} s CPU")
    if btop:
        print(f"  ratio loop / btop: {result['loop'] / btop:.3f}  (goal at most 0.5)")
    if result["ps"] > 0:
        print(f"  ratio loop / ps every second: {result['loop'] / result['ps']:.3f}")
    if args.bench:
        sample_us, ps_us, processes = run_bench(args.build)
        print(f"one process sample: {sample_us:.0f} us CPU; one ps run: {ps_us:.0f} us CPU ({processes:.0f} processes)")
        print(f"  ratio sample / ps run: {sample_us / ps_us:.3f}  (goal at most 0.5)")


if __name__ == "__main__":
    main()
