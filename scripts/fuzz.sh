#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/*_fuzz.cpp) with clang and runs each for a bounded time.
# Usage: scripts/fuzz.sh [seconds per target, default 60] [target ...]
# Environment: FUZZ_BUILD_DIR (default build-fuzz), FUZZ_JOBS (build jobs, default 2), FUZZ_PARALLEL (targets run
# side by side, default 1).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
jobs=${FUZZ_JOBS:-2}
# A clang whose libFuzzer runtime is installed (a newer one first). The code needs std::source_location, which
# clang has from 16 on; Debian 12 has clang-16 with its runtime in libclang-rt-16-dev.
fuzzer_runtime() { echo "$("$1" -print-resource-dir)/lib/linux/libclang_rt.fuzzer-$(uname -m).a"; }
find_clang() {
  for cxx in clang++-19 clang++-18 clang++-17 clang++-16 clang++; do
    command -v "$cxx" >/dev/null || continue
    [ "$("$cxx" -dumpversion | cut -d. -f1)" -ge 16 ] || continue
    if [ -f "$(fuzzer_runtime "$cxx")" ]; then
      echo "$cxx"
      return 0
    fi
  done
  return 1
}
if ! cxx=$(find_clang); then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends clang-16 libclang-rt-16-dev
  cxx=$(find_clang) || { echo "no clang 16 or later with a libFuzzer runtime could be installed" >&2; exit 1; }
fi
cc=${cxx/clang++/clang}
echo "== fuzzing with $($cxx --version | head -1)"

# The configure step generates the asset catalogue from the icon set: a fresh clone has none yet.
"$root/scripts/fetch-icons.sh"

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -g"
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DMAVREL_BUILD_FUZZ=ON -DMAVREL_BUILD_TESTS=OFF -DMAVREL_BUILD_BENCH=OFF >/dev/null

if [ "$#" -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for f in "$root"/fuzz/*_fuzz.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
ninja -C "$build" -j"$jobs" "${targets[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
run_target() {
  local t=$1
  local corpus="$build/fuzz-corpus/$t" artifacts="$build/fuzz-artifacts/$t/"
  mkdir -p "$corpus" "$artifacts"
  local seeds=()
  [ -d "$root/fuzz/corpus/$t" ] && seeds+=("$root/fuzz/corpus/$t")
  if ! "$build/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$artifacts" "$corpus" "${seeds[@]}" >"$build/fuzz-$t.log" 2>&1; then
    echo "!! $t found a failure; inputs in $artifacts, log in $build/fuzz-$t.log" >&2
    return 1
  fi
}
# One line per target: executions and crashes (artifacts written).
summary() {
  local t=$1 runs crashes
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz-$t.log" | grep -o '[0-9]*$' || echo "?")
  crashes=$(find "$build/fuzz-artifacts/$t" -type f | wc -l)
  echo "$t: ${runs:-?} executions, $crashes crash inputs"
}
parallel=${FUZZ_PARALLEL:-1}
status=0
pids=()
names=()
for t in "${targets[@]}"; do
  echo "== $t for ${seconds}s"
  run_target "$t" & pids+=($!); names+=("$t")
  if [ "${#pids[@]}" -ge "$parallel" ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
done
for p in "${pids[@]}"; do wait "$p" || status=1; done
for t in "${targets[@]}"; do summary "$t"; done
exit $status
