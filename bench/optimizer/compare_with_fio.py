#!/usr/bin/env python3
"""Compares the disk benchmark with fio: the same folder, the same sizes and block size, sequential write then
read with direct I/O, side by side in one run. Prints both throughputs and our/fio ratio (goal: within 10 %).

  bench/optimizer/compare_with_fio.py [--folder DIR] [--size BYTES] [--bs BYTES] [--rounds N] [--bench PATH]
  bench/optimizer/compare_with_fio.py --app-settings [--folder DIR] [--rounds N] [--bench PATH]

With --app-settings our side runs exactly as the application does (its pass size, block and duration); fio
(--direct=1) then uses the block and pass size our run reports and makes as many write-then-read pairs as ours did.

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


def run_ours(bench, folder, size, bs):
    """Our engine once; size and bs None: the application's own settings."""
    cmd = [bench, "--folder", folder]
    if size is not None:
        cmd += ["--size", str(size), "--chunk", str(bs), "--duration", "0"]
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
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--bench", default=os.path.join(ROOT, "build", "bench", "optimizer", "mavrel-diskbench"))
    ap.add_argument("--app-settings", action="store_true",
                    help="run our engine with the application's settings; fio follows its block and pass size")
    args = ap.parse_args()
    if shutil.which("fio") is None:
        sys.exit("fio is missing: scripts/install-deps.sh installs it")
    scratch = tempfile.mkdtemp(prefix="mavrel-fio-compare.", dir=args.folder)
    try:
        ours_w, ours_r, fio_w, fio_r = [], [], [], []
        size, bs, direct = args.size, args.bs, True
        for _ in range(args.rounds):
            if args.app_settings:
                data = run_ours(args.bench, scratch, None, None)
                size, bs, pairs = data["bytesPerPass"], data["chunk"], len(data["writes"])
            else:
                data = run_ours(args.bench, scratch, args.size, args.bs)
                pairs = 1
            direct = direct and data["directIO"]
            ours_w.append(data["write"])
            ours_r.append(data["read"])
            w, r = run_fio(scratch, size, bs, pairs)
            fio_w.append(w)
            fio_r.append(r)
            os.unlink(os.path.join(scratch, "fio-scratch"))
    finally:
        fio_file = os.path.join(scratch, "fio-scratch")
        if os.path.lexists(fio_file):
            os.unlink(fio_file)
        os.rmdir(scratch)
    settings = "the application's settings, " if args.app_settings else ""
    mode = "direct I/O" if direct else "ours BUFFERED (direct I/O refused)"
    print(f"folder {args.folder}, {settings}{size} bytes per pass, block {bs} bytes, {mode}, "
          f"fio --direct=1, median of {args.rounds} rounds")
    print(f"{'':6} {'ours MB/s':>10} {'fio MB/s':>10} {'ratio':>7}")
    worst = 0.0
    for name, ours, fio in (("write", ours_w, fio_w), ("read", ours_r, fio_r)):
        o, f = statistics.median(ours), statistics.median(fio)
        ratio = o / f if f else float("nan")
        worst = max(worst, abs(ratio - 1))
        print(f"{name:6} {o / 1e6:10.1f} {f / 1e6:10.1f} {ratio:7.3f}")
    print("within 10 %" if worst <= 0.10 else "OUTSIDE 10 %")
    return 0 if worst <= 0.10 else 1


if __name__ == "__main__":
    sys.exit(main())
