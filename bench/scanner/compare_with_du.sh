#!/usr/bin/env bash
# Scans a generated tree of 200,000 files with the directory scanner (mavrel-scan-tree: the scanner alone in a
# small program) and with `du -s`, warm cache, side by side in one run, and prints two ratios: each program timed
# as a whole process (start-up included, like for like), and du against the scan's own clock (the scanner's
# start-up left out). The goal is at least 2.
# Usage: bench/scanner/compare_with_du.sh [path/to/mavrel-scan-tree] [files]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
scanner=${1:-$here/build/bench/scanner/mavrel-scan-tree}
files=${2:-200000}
rounds=${ROUNDS:-5}
[ -x "$scanner" ] || { echo "no scanner at $scanner (build the mavrel-scan-tree target)" >&2; exit 1; }
tree=$(mktemp -d "${TMPDIR:-/tmp}/mavrel-scan-bench.XXXXXX")
out=$(mktemp "${TMPDIR:-/tmp}/mavrel-scan-bench.XXXXXX.json")
trap 'rm -rf -- "$tree" "$out"' EXIT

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

now() { date +%s.%N; }
# Warm the cache with one pass of each; the empty run is what starting the program costs.
du -s "$tree" > /dev/null
"$scanner" "$tree" > /dev/null

best_du=999; best_us=999; best_scan=999
for _ in $(seq "$rounds"); do
  t0=$(now); du -s "$tree" > /dev/null; t1=$(now)
  "$scanner" "$tree" > "$out"; t2=$(now)
  scan=$(python3 -c "import json;print(json.load(open('$out'))['seconds'])")
  best_du=$(python3 -c "print(min($best_du, $t1 - $t0))")
  best_us=$(python3 -c "print(min($best_us, $t2 - $t1))")
  best_scan=$(python3 -c "print(min($best_scan, $scan))")
done
nodes=$(python3 -c "import json;print(json.load(open('$out'))['nodes'])")
threads=$(python3 -c "import json;print(json.load(open('$out'))['threads'])")
printf 'du -s:   %.3f s whole process (best of %d)\n' "$best_du" "$rounds"
printf 'scanner: %.3f s whole process (start-up included), %.3f s the scan itself (best of %d, %s nodes, %s threads)\n' "$best_us" "$best_scan" "$rounds" "$nodes" "$threads"
printf 'load average: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
python3 -c "print(f'ratio du/scanner: {$best_du / $best_scan:.2f}x for the scan, {$best_du / $best_us:.2f}x for the whole process (goal: at least 2x)')"
