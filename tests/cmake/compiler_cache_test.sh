#!/usr/bin/env bash
# The compiler cache's folder (CCACHE_DIR) as the configure finds it, case by case: an empty
# folder, or a missing one (ccache makes it), serves the build; a file in its place, or a folder
# the build cannot write, is left out with a warning. The build passes in every case. The
# read-only folder is one that an earlier configure filled, with ccache's temporary files
# elsewhere (as where XDG_RUNTIME_DIR is set), so that only storing a compile can tell it from a
# good one; it is mounted read-only in a mount namespace of its own (root ignores mode bits), and
# the case is skipped where the machine refuses such namespaces.
#
#   compiler_cache_test.sh FIXTURE_DIR GENERATOR MAKE_PROGRAM CXX
set -euo pipefail
source "$(dirname "$0")/fixture.sh"
clone_fixture clone
warning="The compiler cache cannot be used"

# Runs a command with FOLDER read-only.
read_only() {   # FOLDER COMMAND...
  unshare -rm sh -c 'mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && shift && exec "$@"' \
    read-only "$@"
}

check() {   # CASE EXPECTED (served or left-out)
  local name=$1 expected=$2 cache=$work/cache-$1 prefix=()
  rm -rf "$(build_folder clone)"
  case $name in
    empty) mkdir "$cache" ;;
    missing) ;;
    file) touch "$cache" ;;
    read-only)
      mkdir "$cache" "$work/tmp"
      export CCACHE_TEMPDIR=$work/tmp
      CCACHE_DIR=$cache configure_fixture clone
      rm -rf "$(build_folder clone)"
      prefix=(read_only "$cache") ;;
  esac
  export CCACHE_DIR=$cache
  configure_fixture clone "${prefix[@]}"
  build_fixture clone "${prefix[@]}"
  case $expected in
    served)
      ! grep -q "$warning" "$work/clone.log" || fail "$name: the configure warned of a usable cache"
      through_cache clone || fail "$name: the build does not go through the cache" ;;
    left-out)
      grep -q "$warning" "$work/clone.log" || fail "$name: the configure did not warn"
      ! through_cache clone || fail "$name: the build goes through an unusable cache" ;;
  esac
  echo "$name: $expected"
}

check empty served
check missing served
check file left-out
if ! read_only "$work" true 2>/dev/null; then
  echo "SKIPPED: read-only: this machine refuses mount namespaces (unshare -rm)"
  exit 77
fi
check read-only left-out
