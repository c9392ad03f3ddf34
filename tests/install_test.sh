#!/usr/bin/env bash
# cmake --install puts the tool, its manual page and its catalog under the
# prefix; for /usr also where the C library's default search finds "nlsmsg".
# Usage: install_test.sh CMAKE BUILD_DIR TREL_LOCALE_CATALOG
set -euo pipefail
cmake="$1" build="$2" locale_catalog="$3"
. "$(dirname "$0")/installed_trel.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$cmake" --install "$build" --prefix "$scratch/opt" >/dev/null
(cd "$scratch/opt" && find . -type f | sort) >"$scratch/files"
{
    echo ./bin/trel
    echo ./share/bash-completion/completions/trel
    [ "$locale_catalog" != ON ] || printf '%s\n' ./share/locale/C/LC_MESSAGES/nlsmsg ./share/locale/en/LC_MESSAGES/nlsmsg
    echo ./share/man/man1/trel.1
    echo ./share/trel/pack/nlsmsg
} | cmp -s - "$scratch/files" || fail "files under /opt prefix: $(cat "$scratch/files")"
[ -x "$scratch/opt/bin/trel" ] || fail "bin/trel is not executable"
cmp -s "$build/pack/nlsmsg" "$scratch/opt/share/trel/pack/nlsmsg" || fail "installed catalog differs"
expect_completion "under /opt prefix" "$scratch/opt/share/bash-completion/completions/trel"
expect_usage "ORVHOME under /opt prefix" "$scratch/opt/bin/trel" \
    LANG=C ORVHOME="$scratch/opt/share/trel"

DESTDIR="$scratch/root" "$cmake" --install "$build" --prefix /usr >/dev/null
cmp -s "$build/pack/nlsmsg" "$scratch/root/usr/share/trel/pack/nlsmsg" ||
    fail "no catalog at /usr/share/trel/pack/nlsmsg"
expect_completion "under /usr prefix" "$scratch/root/usr/share/bash-completion/completions/trel"
if [ "$locale_catalog" = OFF ]; then
    [ ! -e "$scratch/root/usr/share/locale" ] || fail "share/locale installed although OFF"
    echo "install test passed (TREL_LOCALE_CATALOG=OFF)"
    exit 0
fi
for lang in C en; do
    cmp -s "$build/pack/nlsmsg" "$scratch/root/usr/share/locale/$lang/LC_MESSAGES/nlsmsg" ||
        fail "no catalog at /usr/share/locale/$lang/LC_MESSAGES/nlsmsg"
done
nlspath=$(default_nlspath "$scratch/root")
for lang in C C.UTF-8 POSIX $(english_locales); do
    expect_usage "default search, LANG=$lang" "$scratch/root/usr/bin/trel" \
        LANG="$lang" NLSPATH="$nlspath"
done
echo "install test passed"
