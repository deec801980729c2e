#!/usr/bin/env python3
"""How long the GUI thread stops answering while a user clicks through the pages, seen from outside: starts
Mavrel under its own Xvfb with a generated home of many files, pings its window every 10 ms (the window manager's
ping: a WM_PROTOCOLS/_NET_WM_PING client message, which the toolkit answers on the GUI thread) and drives the clicks
with xdotool: Optimize, then Clean (its first visit), its results (a clean scan of the generated home), Optimize
again from the results, and Clean again. For each phase it prints the longest wait for an answer: the longest
block of the GUI thread in that phase, to the ping's 10 ms. With --before it runs the Mavrel of another build the
same way in turns with this one (the same home, the same machine load), and prints both side by side.
Everything it started and generated is ended and removed when it returns.

usage: gui_pauses.py [--build DIR] [--before DIR] [--files N] [--rounds N] [--scan-seconds S]
needs: Xvfb, xdotool, python3-xlib (scripts/install-deps.sh installs them)
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

try:
    from Xlib import X, display, protocol
except ImportError:
    # Debian's python3-xlib, for a python3 that is not the system's.
    sys.path.append("/usr/lib/python3/dist-packages")
    from Xlib import X, display, protocol

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from idle import first_launch_done, process_cpu_seconds, start_under_xvfb, stop  # noqa: E402

# Where the clicks land, in points of the main window at its first size (980 x 612, the menu bar included).
SIDEBAR_OPTIMIZE = (85, 163)
SIDEBAR_CLEAN = (72, 255)
CLEAN_VIEW_ITEMS = (575, 489)


def make_home(root, files):
    """A home of `files` files: caches of many applications, downloads (installers and disk images among them),
    documents and pictures in folders of 500, and three large sparse files (no disk space used)."""
    shares = [(".cache", 0.25), ("Downloads", 0.03), ("Documents", 0.5), ("Pictures", 0.22)]
    made = 0
    for place, share in shares:
        count = int(files * share)
        for i in range(count):
            if place == ".cache":
                folder = os.path.join(root, place, f"app{i // 500}", "blobs")
            elif place == "Downloads":
                folder = os.path.join(root, place)
            else:
                folder = os.path.join(root, place, f"set{i // 500}")
            if i % 500 == 0 or place == "Downloads" and i == 0:
                os.makedirs(folder, exist_ok=True)
            suffix = {".cache": ".bin", "Downloads": (".deb", ".iso", ".txt", ".png", ".pdf")[i % 5],
                      "Documents": ".txt", "Pictures": ".jpg"}[place]
            with open(os.path.join(folder, f"f{i}{suffix}"), "wb") as f:
                f.write(b"x")
            made += 1
    for i in range(3):
        with open(os.path.join(root, "Documents", f"video{i}.mkv"), "wb") as f:
            f.truncate(150_000_000)
    return made


class Pinger:
    """Pings every window of `pid` on the display every `interval` seconds from two connections of its own (one
    sends, one hears the answers sent to the root window) and keeps, per phase, the longest wait for an answer."""

    def __init__(self, name, pid, interval=0.01):
        self.pid, self.interval = pid, interval
        self.send_display = display.Display(name)
        self.hear_display = display.Display(name)
        self.protocols = self.send_display.intern_atom("WM_PROTOCOLS")
        self.ping = self.send_display.intern_atom("_NET_WM_PING")
        self.pid_atom = self.send_display.intern_atom("_NET_WM_PID")
        self.hear_display.screen().root.change_attributes(event_mask=X.StructureNotifyMask | X.SubstructureNotifyMask)
        self.hear_display.flush()
        self.lock = threading.Lock()
        self.sent = {}  # serial: (time, phase)
        self.longest = {}  # phase: seconds
        self.phase = None
        self.running = True
        self.serial = 0
        self.window = None

    def find_window(self):
        """The largest mapped top-level window of the process."""
        root = self.send_display.screen().root
        best = None
        for w in root.query_tree().children:
            try:
                prop = w.get_full_property(self.pid_atom, X.AnyPropertyType)
                if not prop or prop.value[0] != self.pid or w.get_attributes().map_state != X.IsViewable:
                    continue
                g = w.get_geometry()
                if best is None or g.width * g.height > best[0]:
                    best = (g.width * g.height, w)
            except Exception:
                continue
        return best[1] if best else None

    def note(self, phase, waited):
        if phase is not None:
            self.longest[phase] = max(self.longest.get(phase, 0.0), waited)

    def send_loop(self):
        while self.running:
            if self.window is not None:
                with self.lock:
                    self.serial = (self.serial + 1) & 0xFFFFFFFF
                    self.sent[self.serial] = (time.monotonic(), self.phase)
                    serial = self.serial
                event = protocol.event.ClientMessage(window=self.window, client_type=self.protocols,
                                                     data=(32, [self.ping, serial, self.window.id, 0, 0]))
                self.send_display.send_event(self.window, event, event_mask=0)
                self.send_display.flush()
            time.sleep(self.interval)

    def hear_loop(self):
        while self.running:
            event = self.hear_display.next_event()
            if event.type != X.ClientMessage or event.client_type != self.protocols:
                continue
            values = event.data[1]
            if values[0] != self.ping:
                continue
            now = time.monotonic()
            with self.lock:
                sent = self.sent.pop(values[1], None)
                if sent:
                    self.note(sent[1], now - sent[0])

    def start(self):
        threading.Thread(target=self.send_loop, daemon=True).start()
        threading.Thread(target=self.hear_loop, daemon=True).start()

    def enter(self, phase):
        """Pings sent from now on count for `phase`; pings of the phase before still unanswered count their wait
        so far."""
        now = time.monotonic()
        with self.lock:
            for at, old in self.sent.values():
                self.note(old, now - at)
            self.phase = phase

    def finish(self):
        self.enter(None)
        self.running = False


def xdotool(env, *args):
    subprocess.run(["xdotool", *map(str, args)], env=env, check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def click(env, window, point):
    xdotool(env, "mousemove", "--window", window, point[0], point[1])
    xdotool(env, "click", "1")


def wait_until_quiet(pid, least, most, share=0.05):
    """Waits at least `least` seconds, then until the process used less than `share` of a core over a second,
    at most `most` seconds; returns the seconds waited."""
    start = time.monotonic()
    time.sleep(least)
    before = process_cpu_seconds(pid)
    while time.monotonic() - start < most:
        time.sleep(1)
        now = process_cpu_seconds(pid)
        if now - before < share:
            break
        before = now
    return time.monotonic() - start


PHASES = ["open Optimize", "first visit to Clean", "clean scan (during and its end)", "Clean results to Optimize",
          "back to Clean"]


def run_once(app, home, state, scan_seconds):
    started = []
    try:
        first_launch_done(state)
        process = start_under_xvfb([app], state, started, {"HOME": home})
        number = open(os.path.join(state, "display")).read().strip()
        env = dict(os.environ, DISPLAY=f":{number}")
        time.sleep(6)
        if process.poll() is not None:
            sys.exit(f"{app} ended while starting")
        pinger = Pinger(f":{number}", process.pid)
        main = pinger.find_window()
        if main is None:
            sys.exit("no window of Mavrel was found")
        # A sheet over the window (the daemon's notice) is closed first.
        root = pinger.send_display.screen().root
        for w in root.query_tree().children:
            try:
                prop = w.get_full_property(pinger.pid_atom, X.AnyPropertyType)
                if prop and prop.value[0] == process.pid and w.id != main.id and w.get_attributes().map_state == X.IsViewable:
                    xdotool(env, "windowfocus", "--sync", w.id)
                    xdotool(env, "key", "Escape")
            except Exception:
                continue
        time.sleep(1)
        xdotool(env, "windowfocus", main.id)
        pinger.window = main
        pinger.start()
        time.sleep(1)
        steps = [(PHASES[0], SIDEBAR_OPTIMIZE, 4), (PHASES[1], SIDEBAR_CLEAN, 4), (PHASES[2], CLEAN_VIEW_ITEMS, None),
                 (PHASES[3], SIDEBAR_OPTIMIZE, 4), (PHASES[4], SIDEBAR_CLEAN, 4)]
        took = None
        for phase, point, seconds in steps:
            pinger.enter(phase)
            click(env, main.id, point)
            if seconds is None:
                took = wait_until_quiet(process.pid, 3, scan_seconds)
            else:
                time.sleep(seconds)
        pinger.finish()
        return pinger.longest, took
    finally:
        for p in reversed(started):
            stop(p)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(here, "..", "..", "build"))
    parser.add_argument("--before", help="the build folder of a second Mavrel run in turns with this one")
    parser.add_argument("--files", type=int, default=200_000)
    parser.add_argument("--rounds", type=int, default=2)
    parser.add_argument("--scan-seconds", type=float, default=120, help="the longest wait for the clean scan")
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is not installed (scripts/install-deps.sh)")
    builds = [("this build", args.build)] + ([("before", args.before)] if args.before else [])
    apps = []
    for name, build in builds:
        app = os.path.join(build, "src", "9-app", "Mavrel")
        if not os.access(app, os.X_OK):
            sys.exit(f"{app} is not built")
        apps.append((name, app))
    work = tempfile.mkdtemp(prefix="mavrel-pauses-")
    try:
        home = os.path.join(work, "home")
        made = make_home(home, args.files)
        print(f"a home of {made} files; pings every 10 ms; longest wait for an answer per phase, in ms")
        results = {name: {} for name, _ in apps}
        for r in range(args.rounds):
            # In turns, the earlier build first in every other round.
            order = apps if r % 2 == 0 else list(reversed(apps))
            for name, app in order:
                state = os.path.join(work, f"state-{r}-{name.replace(' ', '-')}")
                os.makedirs(state)
                longest, took = run_once(app, home, state, args.scan_seconds)
                print(f"round {r + 1}, {name}: the scan took {took:.1f} s")
                for phase in PHASES:
                    results[name].setdefault(phase, []).append(longest.get(phase, float("nan")) * 1000)
        header = f"{'phase':<34}" + "".join(f"{name:>26}" for name, _ in apps)
        print(header)
        for phase in PHASES:
            cells = ""
            for name, _ in apps:
                values = results[name][phase]
                cells += f"{max(values):>8.0f} ({', '.join(f'{v:.0f}' for v in values)})".rjust(26)
            print(f"{phase:<34}{cells}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
