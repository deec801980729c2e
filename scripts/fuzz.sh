#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/*_fuzz.cpp) with clang and runs each for a bounded time.
# Usage: scripts/fuzz.sh [seconds per target, default 60] [target ...]
# Environment: FUZZ_BUILD_DIR (default build-fuzz), FUZZ_JOBS (default 2).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
jobs=${FUZZ_JOBS:-2}
# A clang whose libFuzzer runtime is installed (a newer one first). Otherwise the distribution's default clang is
# installed with its runtime package: on Debian 12 that is clang 14 with libclang-rt-14-dev (there is no
# libclang-rt-15-dev there).
fuzzer_runtime() { echo "$("$1" -print-resource-dir)/lib/linux/libclang_rt.fuzzer-$(uname -m).a"; }
find_clang() {
  for cxx in clang++-15 clang++-14 clang++; do
    if command -v "$cxx" >/dev/null && [ -f "$(fuzzer_runtime "$cxx")" ]; then
      echo "$cxx"
      return 0
    fi
  done
  return 1
}
if ! cxx=$(find_clang); then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends clang
  major=$(clang++ -dumpversion | cut -d. -f1)
  runtime=libclang-common-$major-dev
  if apt-cache policy "libclang-rt-$major-dev" | grep -q "Candidate: [0-9]"; then
    runtime=libclang-rt-$major-dev
  fi
  $sudo apt-get install -y -qq --no-install-recommends "$runtime"
  cxx=$(find_clang) || { echo "no clang with a libFuzzer runtime could be installed" >&2; exit 1; }
fi
cc=${cxx/clang++/clang}
echo "== fuzzing with $($cxx --version | head -1)"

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
status=0
for t in "${targets[@]}"; do
  corpus="$build/fuzz-corpus/$t"
  artifacts="$build/fuzz-artifacts/$t/"
  mkdir -p "$corpus" "$artifacts"
  seeds=()
  [ -d "$root/fuzz/corpus/$t" ] && seeds+=("$root/fuzz/corpus/$t")
  echo "== $t for ${seconds}s"
  if ! "$build/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$artifacts" "$corpus" "${seeds[@]}"; then
    echo "!! $t found a failure; inputs in $artifacts" >&2
    status=1
  fi
done
exit $status
