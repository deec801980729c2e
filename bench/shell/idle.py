#!/usr/bin/env python3
"""What Mavrel costs when left alone: starts it with a fresh settings folder (the default panels) under its own
Xvfb, lets it settle, then prints its CPU use, its wakeups a second (times its threads were put on a processor,
from /proc/<pid>/task/*/schedstat) and its threads, with the threads that woke most. The application and the
Xvfb are ended when the script returns.

usage: idle.py [--build DIR] [--settle SECONDS] [--seconds SECONDS] [--pid PID]
  --pid measures a program that is already running instead (for example another system monitor).
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TICKS = os.sysconf("SC_CLK_TCK")


def threads_of(pid):
    out = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                slices = int(f.read().split()[2])
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                name = f.read().strip()
        except (OSError, IndexError, ValueError):
            continue
        out[tid] = (name, slices)
    return out


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def measure(pid, seconds):
    before, cpu_before, t0 = threads_of(pid), cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    after, cpu_after, t1 = threads_of(pid), cpu_seconds(pid), time.monotonic()
    elapsed = t1 - t0
    woke = []
    for tid, (name, slices) in after.items():
        woke.append((slices - before.get(tid, (name, 0))[1], name, tid))
    woke.sort(reverse=True)
    total = sum(w for w, _, _ in woke)
    print(f"over {elapsed:.0f} s: CPU {100 * (cpu_after - cpu_before) / elapsed:.2f} %, "
          f"{total / elapsed:.1f} wakeups/s, {len(after)} threads")
    for w, name, tid in woke[:8]:
        if w:
            print(f"  {name:<20} (tid {tid}): {w / elapsed:.2f} wakeups/s")


def stop(proc):
    if proc is None or proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(here, "..", "..", "build"))
    parser.add_argument("--settle", type=float, default=20)
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--pid", type=int)
    args = parser.parse_args()
    if args.pid:
        measure(args.pid, args.seconds)
        return
    app = next((p for p in (os.path.join(args.build, "src", "9-app", "Mavrel"), os.path.join(args.build, "src", "app", "Mavrel"))
                if os.access(p, os.X_OK)), os.path.join(args.build, "src", "9-app", "Mavrel"))
    if not os.access(app, os.X_OK):
        sys.exit(f"{app} is not built")
    if not shutil.which("Xvfb"):
        sys.exit("Xvfb is not installed")
    state = tempfile.mkdtemp(prefix="mavrel-idle-")
    xvfb = application = None
    try:
        display_file = os.path.join(state, "display")
        with open(display_file, "w") as display_out:
            xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(display_out.fileno()), "-screen", "0", "1440x900x24", "-nolisten", "tcp"],
                                    pass_fds=(display_out.fileno(),), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        number = ""
        for _ in range(100):
            with open(display_file) as f:
                number = f.read().strip()
            if number or xvfb.poll() is not None:
                break
            time.sleep(0.1)
        if not number:
            sys.exit("Xvfb did not start")
        runtime = os.path.join(state, "runtime")
        os.makedirs(runtime, mode=0o700)
        env = dict(os.environ, DISPLAY=f":{number}", XDG_CONFIG_HOME=os.path.join(state, "config"),
                   XDG_STATE_HOME=os.path.join(state, "state"), XDG_RUNTIME_DIR=runtime)
        env.pop("WAYLAND_DISPLAY", None)
        application = subprocess.Popen([app], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(args.settle)
        if application.poll() is not None:
            sys.exit("Mavrel ended while settling")
        measure(application.pid, args.seconds)
    finally:
        stop(application)
        stop(xvfb)
        shutil.rmtree(state, ignore_errors=True)


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    main()
