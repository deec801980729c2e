#!/usr/bin/env bash
# Scans a generated tree of 200,000 files and times it side by side with `du -s` in one run, warm cache, each round
# running du and the two scanning programs one after the other:
#   mavrel-walk-tree  the scanner's folder walk alone in a program without Qt: like for like with du as a whole
#                     process (start-up included);
#   mavrel-scan-tree  DiskScanner as the application runs it (a Qt program): its own clock is "the scan itself".
# Prints medians (and best) of the rounds, the CPU time each used, the load average before and after, and the ratios.
# The goal is at least 2. On a busy host the kernel shares the CPUs out per session, so a scan in one session gets
# about one CPU however many threads it runs: compare the ratios with the load printed beside them.
# Usage: bench/scanner/compare_with_du.sh [build folder] [files]     (ROUNDS=n, default 9)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build}
files=${2:-200000}
rounds=${ROUNDS:-9}
walker=$build/bench/scanner/mavrel-walk-tree
scanner=$build/bench/scanner/mavrel-scan-tree
for p in "$walker" "$scanner"; do
  [ -x "$p" ] || { echo "no program at $p (build the mavrel-walk-tree and mavrel-scan-tree targets)" >&2; exit 1; }
done
tree=$(mktemp -d "${TMPDIR:-/tmp}/mavrel-scan-bench.XXXXXX")
trap 'rm -rf -- "$tree"' EXIT

# 200 folders of 10 subfolders each, files spread evenly; sizes vary so that byte totals mean something.
python3 - "$tree" "$files" <<'PY'
import os, sys
root, total = sys.argv[1], int(sys.argv[2])
per_leaf = max(1, total // 2000)
n = 0
for a in range(200):
    for b in range(10):
        d = os.path.join(root, f"a{a:03d}", f"b{b}")
        os.makedirs(d)
        for f in range(per_leaf):
            if n >= total:
                break
            with open(os.path.join(d, f"f{f:04d}.dat"), "wb") as fh:
                fh.write(b"x" * (n % 97))
            n += 1
print(f"generated {n} files in {root}")
PY

python3 - "$tree" "$rounds" "$walker" "$scanner" <<'PY'
import json, os, statistics, subprocess, sys, time
tree, rounds, walker, scanner = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]

def timed(argv):
    """Wall and CPU seconds of one whole process, and what it printed."""
    t0 = time.perf_counter()
    p = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    out = p.stdout.read()
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.perf_counter() - t0
    if status != 0:
        sys.exit(f"{argv[0]} failed")
    return wall, usage.ru_utime + usage.ru_stime, out

def load():
    return " ".join(open("/proc/loadavg").read().split()[:3])

# Warm the cache with one pass of each.
for argv in (["du", "-s", tree], [walker, tree], [scanner, tree]):
    timed(argv)
before = load()
runs = {"du": [], "walk": [], "scan": []}
own = {"walk": [], "scan": []}
facts = {}
for _ in range(rounds):
    for key, argv in (("du", ["du", "-s", tree]), ("walk", [walker, tree]), ("scan", [scanner, tree])):
        wall, cpu, out = timed(argv)
        runs[key].append((wall, cpu))
        if key != "du":
            j = json.loads(out)
            own[key].append(j["seconds"])
            facts[key] = j
after = load()

med = lambda xs: statistics.median(xs)
du = med([w for w, _ in runs["du"]])
walk = med([w for w, _ in runs["walk"]])
scan_proc = med([w for w, _ in runs["scan"]])
scan = med(own["scan"])
cpu = {k: med([c for _, c in v]) for k, v in runs.items()}
print(f"rounds: {rounds}; load average before {before}, after {after}")
print(f"du -s:            {du:.3f} s whole process (median; best {min(w for w, _ in runs['du']):.3f}), CPU {cpu['du']:.3f} s")
print(f"mavrel-walk-tree: {walk:.3f} s whole process (median; best {min(w for w, _ in runs['walk']):.3f}), CPU {cpu['walk']:.3f} s, "
      f"{facts['walk']['nodes']} nodes, {facts['walk']['threads']} threads")
print(f"mavrel-scan-tree: {scan:.3f} s the scan itself (median; best {min(own['scan']):.3f}), {scan_proc:.3f} s whole process, "
      f"CPU {cpu['scan']:.3f} s, {facts['scan']['nodes']} nodes, {facts['scan']['threads']} threads cap")
if facts["walk"]["nodes"] != facts["scan"]["nodes"] or facts["walk"]["fileBytes"] != facts["scan"]["fileBytes"]:
    sys.exit("the two programs disagree on the tree")
print(f"ratio du/scanner: {du / scan:.2f}x for the scan itself, {du / walk:.2f}x for the whole walking process, "
      f"{du / scan_proc:.2f}x for the whole Qt scanning process (goal: at least 2x)")
PY
