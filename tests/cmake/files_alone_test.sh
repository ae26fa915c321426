#!/usr/bin/env bash
# The check that every file compiles alone (FilesAlone.cmake) on a unity group of two files: it
# passes while the second compiles alone, and once the second leans on a macro of the first, the
# group still compiles but the check fails, naming the second file.
#
#   files_alone_test.sh FIXTURE_DIR GENERATOR MAKE_PROGRAM CXX
set -euo pipefail
source "$(dirname "$0")/fixture.sh"
clone_fixture clone
second=$work/clone/tests/cmake/$fixture_name/Second.cpp
check_log=$work/check.log

check_alone() {
  cmake --build "$(build_folder clone)" --target volmara_files_alone >"$check_log" 2>&1
}

configure_fixture clone
build_fixture clone
check_alone || { cat "$check_log" >&2; fail "a file that compiles alone fails the check"; }

printf 'int second()\n{\n    return ONLY_AFTER_FIRST;\n}\n' >"$second"
build_fixture clone
! check_alone || fail "a file that compiles only after another passes the check"
grep -q "Second.cpp.*ONLY_AFTER_FIRST" "$check_log" || { cat "$check_log" >&2; fail "the check does not name the file"; }
echo "The check finds a file that compiles only in its group"
