#!/usr/bin/env bash
# Builds the foundation's libraries and their tests (tests/1-foundation), and the quit tests (a quit during a scan,
# a still frame, a call the service manager holds, the program's own quit and its sheets' end) with what they link, with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ (or $MAVREL_SANITIZE_DIR), and runs those tests: any report fails
# the run. Only the test programs and what they link are built. $MAVREL_JOBS: build jobs (default: all cores).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
dir=${MAVREL_SANITIZE_DIR:-$here/build-asan}
export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=1
# The configure step generates the asset catalogue from the icon set: a fresh clone has none yet.
"$here/scripts/fetch-icons.sh"
if [ ! -f "$dir/build.ninja" ]; then
  # -O1 keeps the tests quick under the sanitizers and their reports exact; -g1 gives the reports their lines. At -O1
  # with the sanitizers GCC takes Qt's strings in a std::optional for uninitialised where they are not.
  cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -Wno-maybe-uninitialized" \
    -DMAVREL_SANITIZE=address,undefined -DMAVREL_BUILD_BENCH=OFF \
    -DMAVREL_TEST_CODE_OPTIMIZATION="${MAVREL_TEST_CODE_OPTIMIZATION:--O0}" \
    -DMAVREL_TEST_UNITY_BATCH_SIZE="${MAVREL_TEST_UNITY_BATCH_SIZE:-8}" >/dev/null
fi
cmake --build "$dir" -j "${MAVREL_JOBS:-$(nproc)}" --target foundation_tests quit_tests

# LeakSanitizer stops the threads with ptrace, which some containers forbid: there it is left out, said so.
leaks=1
probe=$(ASAN_OPTIONS=detect_leaks=1 "$dir/tests/1-foundation/operations/mavrel_operations_tests" --gtest_list_tests 2>&1 >/dev/null || true)
if grep -q "LeakSanitizer has encountered a fatal error" <<<"$probe"; then
  echo "== LeakSanitizer cannot run here (ptrace refused): leaks are not looked for" >&2
  leaks=0
fi
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=$leaks:detect_stack_use_after_return=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# A kernel that randomises more address bits than this runtime knows makes it fail at random; without address
# randomisation it runs everywhere.
norandom=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
  norandom=(setarch "$(uname -m)" -R)
fi
QT_QPA_PLATFORM=offscreen "${norandom[@]}" ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
