# Sourced by the tests of the build's modules: their arguments, a work folder removed at the end,
# and clones of the fixture project that they configure and build.
#
#   source fixture.sh FIXTURE_DIR GENERATOR MAKE_PROGRAM CXX
fixture=$1 generator=$2 make_program=$3 cxx=$4
source_root=$(cd "$fixture/../../.." && pwd)
fixture_name=$(basename "$fixture")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# A clone of the fixture in the work folder: the fixture and the modules it uses, laid out as in
# the tree, so that two clones differ only in where they lie.
clone_fixture() {   # CLONE
  mkdir -p "$work/$1/tests/cmake"
  cp -r "$source_root/cmake" "$work/$1/"
  cp -r "$fixture" "$work/$1/tests/cmake/"
}

# The clone's build folder, inside its tree as in every clone of the project.
build_folder() {   # CLONE
  echo "$work/$1/tests/cmake/$fixture_name/build"
}

# Configures a clone of the fixture (what CMake said lands in CLONE.log in the work folder),
# through the command prefix PREFIX... where one is given (a namespace to run in).
configure_fixture() {   # CLONE [PREFIX...]
  local clone=$1; shift
  "$@" cmake -S "$work/$clone/tests/cmake/$fixture_name" -B "$(build_folder "$clone")" -G "$generator" \
    -DCMAKE_MAKE_PROGRAM="$make_program" -DCMAKE_CXX_COMPILER="$cxx" >"$work/$clone.log" 2>&1 ||
    { cat "$work/$clone.log" >&2; fail "configuring $clone"; }
}

build_fixture() {   # CLONE [PREFIX...]
  local clone=$1; shift
  "$@" cmake --build "$(build_folder "$clone")" >"$work/$clone.build.log" 2>&1 ||
    { cat "$work/$clone.build.log" >&2; fail "building $clone"; }
}

# Whether the configure of the clone put the compiler cache in front of the compiler.
through_cache() {   # CLONE
  grep -q "Compiler launcher: .*ccache" "$work/$1.log"
}
