#!/usr/bin/env python3
"""Compares the disk benchmark with fio: the same folder, the same sizes and block size, sequential write then
read with direct I/O, side by side in one run. Prints both throughputs and our/fio ratio (goal: within 10 %).

  bench/optimizer/compare_with_fio.py [--folder DIR] [--size BYTES] [--bs BYTES] [--rounds N] [--bench PATH]
  bench/optimizer/compare_with_fio.py --app-settings [--full-run] [--folder DIR] [--rounds N] [--bench PATH]

With --app-settings our side runs as the application does (its pass size, block, direct I/O and fallback), one
write-then-read pair a round (with --full-run: its whole duration); fio (--direct=1) uses the block and pass size
our run reports and makes as many pairs. The two take turns, and the ratio is the median of each round's ratio.

The folder defaults to a fresh one under /var/tmp (it must lie on a drive, not on tmpfs); only the scratch folder
this script creates is removed.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def run_ours(bench, folder, extra):
    """Our engine once: the application's settings changed by `extra` (command-line arguments)."""
    cmd = [bench, "--folder", folder] + extra
    data = json.loads(subprocess.run(cmd, check=True, capture_output=True, text=True).stdout)
    if not data["directIO"]:
        print("note: our engine fell back to buffered I/O here", file=sys.stderr)
    return data


def run_fio(folder, size, bs, pairs=1):
    """One fio process with the pattern of our engine: `pairs` times a write pass, then (stonewall) a read pass of
    the same file; the mean of the passes' speeds, as our engine averages its passes."""
    common = ["--directory=" + folder, "--filename=fio-scratch", "--bs=" + str(bs), "--size=" + str(size),
              "--direct=1", "--ioengine=psync", "--numjobs=1"]
    cmd = ["fio", "--output-format=json"]
    for i in range(pairs):
        cmd += ["--name=seqwrite%d" % i, "--stonewall", "--rw=write", "--end_fsync=1"] + common
        cmd += ["--name=seqread%d" % i, "--stonewall", "--rw=read"] + common
    jobs = json.loads(subprocess.run(cmd, check=True, capture_output=True, text=True).stdout)["jobs"]
    writes = [j["write"]["bw_bytes"] for j in jobs if j["jobname"].startswith("seqwrite")]
    reads = [j["read"]["bw_bytes"] for j in jobs if j["jobname"].startswith("seqread")]
    return statistics.mean(writes), statistics.mean(reads)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--folder", default="/var/tmp")
    ap.add_argument("--size", type=int, default=1 << 30)
    ap.add_argument("--bs", type=int, default=8 << 20)
    ap.add_argument("--rounds", type=int, default=None, help="default 3, or 9 with --app-settings")
    ap.add_argument("--bench", default=os.path.join(ROOT, "build", "bench", "optimizer", "mavrel-diskbench"))
    ap.add_argument("--app-settings", action="store_true",
                    help="our engine with the application's pass size and block; fio follows what it reports")
    ap.add_argument("--full-run", action="store_true",
                    help="with --app-settings: our engine runs its whole duration, not one pair of passes a round")
    args = ap.parse_args()
    rounds = args.rounds or (9 if args.app_settings else 3)
    if shutil.which("fio") is None:
        sys.exit("fio is missing: scripts/install-deps.sh installs it")
    if args.app_settings:
        extra = [] if args.full_run else ["--duration", "0"]
    else:
        extra = ["--size", str(args.size), "--chunk", str(args.bs), "--duration", "0"]
    scratch = tempfile.mkdtemp(prefix="mavrel-fio-compare.", dir=args.folder)
    # A shared drive's speed drifts from minute to minute: the two tools take turns, each round's ratio compares
    # neighbouring measurements, and the order flips every round.
    ours_w, ours_r, fio_w, fio_r, ratio_w, ratio_r = [], [], [], [], [], []
    size, bs, pairs, direct = args.size, args.bs, 1, True
    try:
        for i in range(rounds):
            fio_first = i % 2 == 1
            if fio_first:
                fw, fr = run_fio(scratch, size, bs, pairs)
            data = run_ours(args.bench, scratch, extra)
            size, bs, pairs = data["bytesPerPass"], data["chunk"], len(data["writes"])
            direct = direct and data["directIO"]
            if not fio_first:
                fw, fr = run_fio(scratch, size, bs, pairs)
            os.unlink(os.path.join(scratch, "fio-scratch"))
            ours_w.append(data["write"])
            ours_r.append(data["read"])
            fio_w.append(fw)
            fio_r.append(fr)
            ratio_w.append(data["write"] / fw if fw else float("nan"))
            ratio_r.append(data["read"] / fr if fr else float("nan"))
    finally:
        fio_file = os.path.join(scratch, "fio-scratch")
        if os.path.lexists(fio_file):
            os.unlink(fio_file)
        os.rmdir(scratch)
    settings = "the application's settings, " if args.app_settings else ""
    mode = "direct I/O" if direct else "ours BUFFERED (direct I/O refused)"
    print(f"folder {args.folder}, {settings}{size} bytes per pass, block {bs} bytes, {mode}, "
          f"fio --direct=1, {rounds} rounds")
    print(f"{'':6} {'ours MB/s':>10} {'fio MB/s':>10} {'ratio':>7}   (medians; ratio: median of each round's ratio)")
    worst = 0.0
    for name, ours, fio, ratios in (("write", ours_w, fio_w, ratio_w), ("read", ours_r, fio_r, ratio_r)):
        ratio = statistics.median(ratios)
        worst = max(worst, abs(ratio - 1))
        print(f"{name:6} {statistics.median(ours) / 1e6:10.1f} {statistics.median(fio) / 1e6:10.1f} {ratio:7.3f}")
    print("within 10 %" if worst <= 0.10 else "OUTSIDE 10 %")
    return 0 if worst <= 0.10 else 1


if __name__ == "__main__":
    sys.exit(main())
