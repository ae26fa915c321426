#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program. Until the application exists it
# builds everything and says what it built.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

scripts/deps.sh
export CCACHE_DIR="${CCACHE_DIR:-$root/build/.ccache}"
dir="$root/build/plain"
jobs=${VOLMARA_JOBS:-$(nproc)}
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j "$jobs"

echo "Built in $dir:"
find "$dir" -maxdepth 5 \( -name 'libvolmara_*.a' -o -type f -perm -u+x -name '*_tests' -o -type f -perm -u+x -name 'bench_*' \) \
  -printf '  %P\n' | sort
echo "The application itself is not built yet: these are the driver libraries, their tests and benchmarks."
