#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the suite plain and under
# AddressSanitizer+UndefinedBehaviorSanitizer, the threaded tests under ThreadSanitizer, and
# every fuzz target for a bounded time. Benchmarks are built, not run.
#
#   ./test.sh                 all flavours
#   ./test.sh plain asan      only these flavours (plain, asan, tsan, fuzz)
#   TEST_FILTER=regex ./test.sh plain   only the CTest tests whose names match
#   FUZZ_SECONDS=60 ./test.sh fuzz      fuzz longer
#   VOLMARA_JOBS=2 ./test.sh            build and test with 2 jobs (default: every core)
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

scripts/deps.sh

jobs=${VOLMARA_JOBS:-$(nproc)}
flavours=("$@")
[ ${#flavours[@]} -eq 0 ] && flavours=(plain asan tsan fuzz)
filter=()
[ -n "${TEST_FILTER:-}" ] && filter=(-R "$TEST_FILTER")
export CCACHE_DIR="${CCACHE_DIR:-$root/build/.ccache}"

configure_and_build() {   # folder, cmake arguments...
  local dir=$1; shift
  local log
  log=$(mktemp)
  # Warnings fail every flavour's build; a failed configure shows what it said.
  if ! cmake -S "$root" -B "$dir" -G Ninja -DVOLMARA_WERROR=ON "$@" >"$log" 2>&1; then
    cat "$log" >&2; rm -f "$log"; return 1
  fi
  rm -f "$log"
  cmake --build "$dir" -j "$jobs"
}

run_flavour() {
  local flavour=$1 dir="$root/build/$1"
  echo "=== $flavour ==="
  case "$flavour" in
    plain)
      configure_and_build "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
      ctest --test-dir "$dir" --output-on-failure -j "$jobs" "${filter[@]}" ;;
    asan)
      configure_and_build "$dir" -DCMAKE_BUILD_TYPE=Debug -DVOLMARA_BENCHMARKS=OFF \
        -DVOLMARA_SANITIZE=address,undefined
      ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --test-dir "$dir" --output-on-failure -j "$jobs" "${filter[@]}" ;;
    tsan)
      configure_and_build "$dir" -DCMAKE_BUILD_TYPE=Debug -DVOLMARA_BENCHMARKS=OFF \
        -DVOLMARA_SANITIZE=thread -DVOLMARA_TEST_LABELS=threaded
      # ThreadSanitizer needs the narrow address layout that a randomised one may not give.
      TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
        setarch "$(uname -m)" -R ctest --test-dir "$dir" --output-on-failure -j "$jobs" -L threaded "${filter[@]}" ;;
    fuzz)
      CC=clang CXX=clang++ configure_and_build "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVOLMARA_FUZZ=ON -DVOLMARA_FUZZ_SECONDS="${FUZZ_SECONDS:-20}"
      ctest --test-dir "$dir" --output-on-failure -j "$jobs" -L fuzz "${filter[@]}" ;;
    *)
      echo "unknown flavour: $flavour (plain, asan, tsan, fuzz)" >&2; exit 2 ;;
  esac
}

for f in "${flavours[@]}"; do
  run_flavour "$f"
done
echo "All tests passed: ${flavours[*]}"
