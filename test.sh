#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the suite plain and under
# AddressSanitizer+UndefinedBehaviorSanitizer, the threaded tests under ThreadSanitizer, and
# every fuzz target for a bounded time. Benchmarks are built, not run.
#
#   ./test.sh                 all flavours
#   ./test.sh plain asan      only these flavours (plain, asan, tsan, fuzz)
#   TEST_FILTER=regex ./test.sh plain   only the CTest tests whose names match
#   FUZZ_SECONDS=60 ./test.sh fuzz      fuzz longer
#   VOLMARA_JOBS=2 ./test.sh            build and test as on 2 cores (default: every core)
#
# The asan and fuzz flavours share one clang build (build/asan): its libraries are instrumented
# for both, the suite runs there under the sanitizers and the fuzz targets fuzz there.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

scripts/deps.sh

jobs=${VOLMARA_JOBS:-$(nproc)}
# CTest runs with this many slots per core: a test that mostly waits on simulated bridges in real
# time takes one, every other test a core's worth (VOLMARA_TEST_SLOTS_PER_CORE), so the waiting
# tests fill the time the cores would otherwise sit idle.
slots_per_core=4
test_jobs=$((jobs * slots_per_core))
flavours=("$@")
[ ${#flavours[@]} -eq 0 ] && flavours=(plain asan tsan fuzz)
filter=()
[ -n "${TEST_FILTER:-}" ] && filter=(-R "$TEST_FILTER")
timings=()

configure() {   # folder, cmake arguments...
  local dir=$1; shift
  local log
  log=$(mktemp)
  # Warnings fail every flavour's build; a failed configure shows what it said.
  if ! cmake -S "$root" -B "$dir" -G Ninja -DVOLMARA_WERROR=ON \
      -DVOLMARA_TEST_SLOTS_PER_CORE=$slots_per_core "$@" >"$log" 2>&1; then
    cat "$log" >&2; rm -f "$log"; return 1
  fi
  grep -A3 "CMake Warning" "$log" >&2 || true
  rm -f "$log"
}

# Runs a step of a flavour, timing it; a failed step names its flavour before the run stops.
step() {   # flavour, what (build or test), command...
  local flavour=$1 what=$2; shift 2
  local start=$SECONDS
  if ! "$@"; then
    echo "FAILED: the $flavour flavour's $what" >&2
    exit 1
  fi
  timings+=("$(printf '%-6s %-5s %4d s' "$flavour" "$what" $((SECONDS - start)))")
}

# The clang build that serves the asan and fuzz flavours, configured the same for both.
configure_clang_sanitizers() {
  CC=clang CXX=clang++ configure "$root/build/asan" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DVOLMARA_BENCHMARKS=OFF \
    -DVOLMARA_SANITIZE=address,undefined -DVOLMARA_FUZZ=ON \
    -DVOLMARA_FUZZ_SECONDS="${FUZZ_SECONDS:-20}"
}

run_flavour() {
  local flavour=$1 dir="$root/build/$1"
  echo "=== $flavour ==="
  case "$flavour" in
    plain)
      configure "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
      step plain build cmake --build "$dir" -j "$jobs"
      step plain test ctest --test-dir "$dir" --output-on-failure -j "$test_jobs" "${filter[@]}" ;;
    asan)
      configure_clang_sanitizers
      step asan build cmake --build "$dir" -j "$jobs"
      # Every source file parsed alone, outside its unity group (cmake/FilesAlone.cmake): here,
      # because clang parses them in less time than gcc.
      step asan alone cmake --build "$dir" -j "$jobs" --target volmara_files_alone
      step asan test env ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --test-dir "$dir" --output-on-failure -j "$test_jobs" -LE '^fuzz$' "${filter[@]}" ;;
    tsan)
      # gcc's: clang links its ThreadSanitizer's allocator statically, where the tests' own
      # allocation counter must take its place.
      configure "$dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
        -DVOLMARA_BENCHMARKS=OFF -DVOLMARA_SANITIZE=thread -DVOLMARA_TEST_LABELS=threaded
      step tsan build cmake --build "$dir" -j "$jobs"
      # ThreadSanitizer needs the narrow address layout that a randomised one may not give.
      step tsan test env TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
        setarch "$(uname -m)" -R ctest --test-dir "$dir" --output-on-failure -j "$test_jobs" -L threaded "${filter[@]}" ;;
    fuzz)
      dir="$root/build/asan"
      configure_clang_sanitizers
      step fuzz build cmake --build "$dir" -j "$jobs" --target volmara_fuzzers
      step fuzz test ctest --test-dir "$dir" --output-on-failure -j "$test_jobs" -L '^fuzz$' "${filter[@]}" ;;
    *)
      echo "unknown flavour: $flavour (plain, asan, tsan, fuzz)" >&2; exit 2 ;;
  esac
}

for f in "${flavours[@]}"; do
  run_flavour "$f"
done
printf '%s\n' "${timings[@]}"
echo "All tests passed: ${flavours[*]}"
