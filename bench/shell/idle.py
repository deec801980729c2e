#!/usr/bin/env python3
"""What Mavrel costs when left alone, beside a peer doing the same: starts it with a fresh settings folder (the
default status items, panels closed) under its own Xvfb and, when installed, GNOME System Monitor under another
Xvfb at the same one-second refresh; lets both settle, then measures both over the same seconds (the same load on
the machine) and prints for each its CPU use (the scheduler's nanosecond count per thread), its wakeups a second (voluntary and involuntary context switches
from /proc/<pid>/task/*/status, summed over threads, the voluntary ones apart) and its threads, with the threads
that woke most, then Mavrel's figures as ratios of the peer's. Everything it started is ended when the script returns.

usage: idle.py [--build DIR] [--before DIR] [--settle SECONDS] [--seconds SECONDS] [--pid PID] [--no-peer] [--peer-tab TAB]
  --before also runs the Mavrel of another build (for example the one before a change) over the same seconds.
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

def threads_of(pid):
    """Per thread: its name, its (voluntary, involuntary) context switches so far and its time on a CPU in
    nanoseconds (the scheduler's own count: clock ticks are 10 ms, too coarse for a program idling at 0.2 %)."""
    out = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                ran = int(f.read().split()[0])
            switches = {}
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                for line in f:
                    key, _, value = line.partition(":")
                    if key in ("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches"):
                        switches[key] = int(value)
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                name = f.read().strip()
        except (OSError, ValueError):
            continue
        out[tid] = (name, (switches.get("voluntary_ctxt_switches", 0), switches.get("nonvoluntary_ctxt_switches", 0)), ran)
    return out


def sample(pid):
    return threads_of(pid), time.monotonic()


def report(name, before, after):
    (threads_before, t0), (threads_after, t1) = before, after
    elapsed = t1 - t0
    woke = []
    for tid, (thread, (voluntary, involuntary), ran) in threads_after.items():
        _, was, ran_before = threads_before.get(tid, (thread, (0, 0), 0))
        woke.append((voluntary - was[0] + involuntary - was[1], voluntary - was[0], thread, tid, (ran - ran_before) / 1e9))
    woke.sort(reverse=True)
    total = sum(w[0] for w in woke)
    voluntary = sum(w[1] for w in woke)
    # A thread that ended within the seconds is not counted; one that began is counted whole.
    figures = (100 * sum(w[4] for w in woke) / elapsed, total / elapsed, len(threads_after))
    # Involuntary switches are the machine's load taking the processor away; voluntary ones are the program's own
    # waits ending (timers, events, work handed over).
    print(f"{name} over {elapsed:.0f} s: CPU {figures[0]:.2f} %, {figures[1]:.1f} wakeups/s "
          f"({voluntary / elapsed:.1f} voluntary), {figures[2]} threads")
    for w, v, thread, tid, ran in woke[:8]:
        if w:
            print(f"  {thread:<20} (tid {tid}): {w / elapsed:.2f} wakeups/s ({v / elapsed:.2f} voluntary), "
                  f"CPU {100 * ran / elapsed:.3f} %")
    return figures


def measure(pids, seconds):
    """Measures every (name, pid) over the same seconds; returns their figures by name."""
    before = {name: sample(pid) for name, pid in pids}
    time.sleep(seconds)
    after = {name: sample(pid) for name, pid in pids}
    return {name: report(name, before[name], after[name]) for name, _ in pids}


def process_cpu_seconds(pid):
    """A process's CPU so far (user + system), threads that have ended included: its clock ticks from
    /proc/<pid>/stat (10 ms each, so 0.001 cores over ten seconds)."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def stop(proc, timeout=5):
    """Ends a process: asked first, killed after `timeout` seconds."""
    if proc is None or proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def start_xvfb(state):
    """An Xvfb of its own on a free display; returns (process, display number)."""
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
        stop(xvfb)
        sys.exit("Xvfb did not start")
    return xvfb, number


def first_launch_done(state):
    """Settings of a user who has been through the first launch's steps, in the settings folder under `state`
    that start_under_xvfb gives the program."""
    prefs = os.path.join(state, "config", "tolvane")
    os.makedirs(prefs)
    with open(os.path.join(prefs, "Mavrel.conf"), "w") as f:
        f.write("[General]\nfileAccessGranted=true\nnewsletterSetupCompleted=true\n")


def start_under_xvfb(command, state, started, extra_env=None):
    """Starts `command` with settings, state and runtime folders of its own under its own Xvfb."""
    xvfb, number = start_xvfb(state)
    started.append(xvfb)
    runtime = os.path.join(state, "runtime")
    os.makedirs(runtime, mode=0o700)
    env = dict(os.environ, DISPLAY=f":{number}", XDG_CONFIG_HOME=os.path.join(state, "config"),
               XDG_STATE_HOME=os.path.join(state, "state"), XDG_RUNTIME_DIR=runtime, NO_AT_BRIDGE="1")
    env.pop("WAYLAND_DISPLAY", None)
    env.update(extra_env or {})
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    started.append(process)
    return process


def peer_settings(state, tab):
    """GNOME System Monitor's settings in a key file of its own: both refresh every second, like Mavrel's beat."""
    folder = os.path.join(state, "config", "glib-2.0", "settings")
    os.makedirs(folder)
    with open(os.path.join(folder, "keyfile"), "w") as f:
        f.write(f"[org/gnome/gnome-system-monitor]\nupdate-interval=1000\ngraph-update-interval=1000\ncurrent-tab='{tab}'\n")
    return {"GSETTINGS_BACKEND": "keyfile"}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(here, "..", "..", "build"))
    parser.add_argument("--before", help="the build folder of a second Mavrel measured over the same seconds")
    parser.add_argument("--settle", type=float, default=20)
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--pid", type=int)
    parser.add_argument("--no-peer", action="store_true", help="measure Mavrel alone")
    parser.add_argument("--peer-tab", default="processes", choices=["processes", "resources", "disks"],
                        help="the tab GNOME System Monitor shows (its own default: processes)")
    args = parser.parse_args()
    if args.pid:
        measure([("process", args.pid)], args.seconds)
        return
    def application_in(build):
        return next((p for p in (os.path.join(build, "src", "9-app", "Mavrel"), os.path.join(build, "src", "app", "Mavrel"))
                     if os.access(p, os.X_OK)), os.path.join(build, "src", "9-app", "Mavrel"))
    app = application_in(args.build)
    before = application_in(args.before) if args.before else None
    for program in filter(None, (app, before)):
        if not os.access(program, os.X_OK):
            sys.exit(f"{program} is not built")
    if not shutil.which("Xvfb"):
        sys.exit("Xvfb is not installed")
    peer = None if args.no_peer else shutil.which("gnome-system-monitor")
    state = tempfile.mkdtemp(prefix="mavrel-idle-")
    started = []
    try:
        def start_mavrel(program, name):
            ours = os.path.join(state, name)
            os.makedirs(ours)
            # A user who has been through the first launch's steps: idle is the dashboard, not the steps' backdrop.
            first_launch_done(ours)
            return start_under_xvfb([program], ours, started)
        application = start_mavrel(app, "mavrel")
        earlier = start_mavrel(before, "mavrel-before") if before else None
        theirs = None
        if peer:
            folder = os.path.join(state, "peer")
            os.makedirs(folder)
            theirs = start_under_xvfb([peer], folder, started, peer_settings(folder, args.peer_tab))
        time.sleep(args.settle)
        if application.poll() is not None:
            sys.exit("Mavrel ended while settling")
        pids = [("Mavrel", application.pid)]
        if earlier is not None:
            if earlier.poll() is not None:
                sys.exit("the Mavrel of --before ended while settling")
            pids.append(("Mavrel before", earlier.pid))
        if theirs is not None and theirs.poll() is None:
            pids.append(("gnome-system-monitor", theirs.pid))
        elif peer:
            print("gnome-system-monitor ended while settling; Mavrel measured alone")
        figures = measure(pids, args.seconds)
        if "gnome-system-monitor" in figures:
            for name in ("Mavrel", "Mavrel before"):
                if name not in figures:
                    continue
                ratios = [a / b if b else float("inf") for a, b in zip(figures[name], figures["gnome-system-monitor"])]
                print(f"{name} / gnome-system-monitor: CPU {ratios[0]:.2f}x, wakeups {ratios[1]:.2f}x, threads {ratios[2]:.2f}x")
    finally:
        for process in reversed(started):
            stop(process)
        shutil.rmtree(state, ignore_errors=True)


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    main()
