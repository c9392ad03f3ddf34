#!/usr/bin/env bash
# cmake --install puts the tool, its manual page and its catalog under the
# prefix; for /usr also where the C library's default search finds "nlsmsg".
# Usage: install_test.sh CMAKE BUILD_DIR
set -euo pipefail
cmake="$1" build="$2"
. "$(dirname "$0")/installed_trel.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$cmake" --install "$build" --prefix "$scratch/opt" >/dev/null
(cd "$scratch/opt" && find . -type f | sort) >"$scratch/files"
printf '%s\n' ./bin/trel ./share/man/man1/trel.1 ./share/trel/pack/nlsmsg |
    cmp -s - "$scratch/files" || fail "files under /opt prefix: $(cat "$scratch/files")"
[ -x "$scratch/opt/bin/trel" ] || fail "bin/trel is not executable"
cmp -s "$build/pack/nlsmsg" "$scratch/opt/share/trel/pack/nlsmsg" || fail "installed catalog differs"
expect_usage "ORVHOME under /opt prefix" "$scratch/opt/bin/trel" \
    LANG=C ORVHOME="$scratch/opt/share/trel"

DESTDIR="$scratch/root" "$cmake" --install "$build" --prefix /usr >/dev/null
for dir in trel/pack locale/C/LC_MESSAGES locale/en/LC_MESSAGES; do
    cmp -s "$build/pack/nlsmsg" "$scratch/root/usr/share/$dir/nlsmsg" ||
        fail "no catalog at /usr/share/$dir/nlsmsg"
done
nlspath=$(default_nlspath "$scratch/root")
for lang in C C.UTF-8 POSIX $(english_locales); do
    expect_usage "default search, LANG=$lang" "$scratch/root/usr/bin/trel" \
        LANG="$lang" NLSPATH="$nlspath"
done
echo "install test passed"
