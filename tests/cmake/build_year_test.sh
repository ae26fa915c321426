#!/usr/bin/env bash
# The build's year follows the clock through the compiler cache: a clone built on the last second
# of 2025 prints 2025; another clone built on the first second of 2026, with the cache that holds
# the first one's build, prints 2026, and so does the first clone built again then, without a new
# configure. SOURCE_DATE_EPOCH stands for the clock.
#
#   build_year_test.sh FIXTURE_DIR GENERATOR MAKE_PROGRAM CXX
set -euo pipefail
source "$(dirname "$0")/fixture.sh"
export CCACHE_DIR=$work/cache
last_second_of_2025=1767225599
first_second_of_2026=$((last_second_of_2025 + 1))

expect_year() {   # WHAT CLONE CLOCK YEAR
  SOURCE_DATE_EPOCH=$3 build_fixture "$2"
  local year
  year=$("$(build_folder "$2")/print_build_year")
  [ "$year" = "$4" ] || fail "$1: the program says $year, not $4"
}

for clone in first second; do
  clone_fixture $clone
  configure_fixture $clone
done
through_cache first || fail "the fixture does not compile through the cache"
expect_year "built in 2025" first $last_second_of_2025 2025
expect_year "another clone built in 2026 with the cache of 2025" second $first_second_of_2026 2026
expect_year "the first clone built again in 2026" first $first_second_of_2026 2026
echo "The build's year follows the clock"
