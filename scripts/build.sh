#!/usr/bin/env bash
# Configures (once) and builds everything into build/ (or $MAVREL_BUILD_DIR), as $MAVREL_BUILD_TYPE
# (RelWithDebInfo unless set; CI builds Release: the same -O2 without debug information).
# $MAVREL_TEST_CODE_OPTIMIZATION (CI: -O0) is added to the options of the tests', benchmarks' and tools' own sources;
# $MAVREL_TEST_UNITY_BATCH_SIZE (CI: 32) is how many of their files share one compilation; $MAVREL_BUILD_BENCH=OFF
# leaves the benchmarks out.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
dir=${MAVREL_BUILD_DIR:-$here/build}
# Paths inside the checkout are hashed relative to it, so another clone of the project reuses the compiler cache.
export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=1
# Configuring (here, or again when a CMakeLists.txt changes) generates the asset catalogue from the icon set, which a
# fresh clone has not fetched yet.
"$here/scripts/fetch-icons.sh"
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="${MAVREL_BUILD_TYPE:-RelWithDebInfo}" \
    -DMAVREL_TEST_CODE_OPTIMIZATION="${MAVREL_TEST_CODE_OPTIMIZATION:-}" \
    -DMAVREL_TEST_UNITY_BATCH_SIZE="${MAVREL_TEST_UNITY_BATCH_SIZE:-8}" -DMAVREL_BUILD_BENCH="${MAVREL_BUILD_BENCH:-ON}"
fi
cmake --build "$dir" -j "${MAVREL_JOBS:-$(nproc)}" "$@"
