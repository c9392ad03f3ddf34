#!/usr/bin/env bash
# Where GoogleTest is missing, the default configuration builds trel without
# the tests and says so in one line; TREL_BUILD_TESTS=ON stops with an error
# that names what is missing.
# Usage: configure_test.sh CMAKE SOURCE_DIR CXX_COMPILER
set -euo pipefail
cmake="$1" src="$2" cxx="$3"

fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

configure()
{
    local dir="$1"
    shift
    "$cmake" -S "$src" -B "$scratch/$dir" -DCMAKE_CXX_COMPILER="$cxx" \
        -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON "$@" >"$scratch/$dir.out" 2>"$scratch/$dir.err"
}

configure auto || fail "default configuration without GoogleTest: $(cat "$scratch/auto.err")"
notice="GoogleTest not found: the tests are not built (install libgtest-dev; -DTREL_BUILD_TESTS=ON requires it)"
[ "$(cat "$scratch/auto.err")" = "$notice" ] || fail "notice: $(cat "$scratch/auto.err")"
[ ! -e "$scratch/auto/tests" ] || fail "tests configured without GoogleTest"
grep -q '^trel:' "$scratch/auto/Makefile" 2>/dev/null || grep -q 'build trel:' "$scratch/auto/build.ninja" 2>/dev/null ||
    fail "no trel target"

if configure required -DTREL_BUILD_TESTS=ON; then
    fail "TREL_BUILD_TESTS=ON configured without GoogleTest"
fi
tr -s ' \n' ' ' <"$scratch/required.err" | grep -q "TREL_BUILD_TESTS=ON but GoogleTest was not found: install it" ||
    fail "error without GoogleTest: $(cat "$scratch/required.err")"

configure off -DTREL_BUILD_TESTS=OFF || fail "TREL_BUILD_TESTS=OFF: $(cat "$scratch/off.err")"
! grep -q GoogleTest "$scratch/off.err" || fail "TREL_BUILD_TESTS=OFF: $(cat "$scratch/off.err")"
[ ! -e "$scratch/off/tests" ] || fail "tests configured although OFF"
echo "configure test passed"
