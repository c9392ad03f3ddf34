#!/usr/bin/env bash
# cmake --install puts the tool, its manual page, its bash completion and its
# catalog under the prefix, and nothing into the system's locale
# directories; the installed trel finds that catalog by itself, in any
# locale, as well as through ORVHOME.
# Usage: install_test.sh CMAKE BUILD_DIR
set -euo pipefail
cmake="$1" build="$2"
. "$(dirname "$0")/installed_trel.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$cmake" --install "$build" --prefix "$scratch/opt" >/dev/null
(cd "$scratch/opt" && find . -type f | sort) >"$scratch/files"
printf '%s\n' ./bin/trel ./bin/trel-import ./share/bash-completion/completions/trel \
    ./share/bash-completion/completions/trel-import ./share/man/man1/trel-import.1 ./share/man/man1/trel.1 \
    ./share/trel/pack/nlsmsg | cmp -s - "$scratch/files" || fail "files under /opt prefix: $(cat "$scratch/files")"
[ -x "$scratch/opt/bin/trel" ] || fail "bin/trel is not executable"
[ -x "$scratch/opt/bin/trel-import" ] || fail "bin/trel-import is not executable"
cmp -s "$build/pack/nlsmsg" "$scratch/opt/share/trel/pack/nlsmsg" || fail "installed catalog differs"
expect_completion "under /opt prefix" "$scratch/opt/share/bash-completion/completions/trel"
expect_usage "ORVHOME under /opt prefix" "$scratch/opt/bin/trel" \
    LANG=C ORVHOME="$scratch/opt/share/trel"
expect_own_catalog "under /opt prefix" "$scratch/opt/bin/trel"

# The texts come from the catalog under the prefix, not from the built-in
# defaults, which say the same.
sed 's/^22 .*/22 (I) Installed text\\n/' "$build/gen/nlsmsg.msg" >"$scratch/edited.msg"
rm -f "$scratch/opt/share/trel/pack/nlsmsg"
gencat "$scratch/opt/share/trel/pack/nlsmsg" "$scratch/edited.msg"
hint=$(env -i PATH=/usr/bin:/bin LANG=C "$scratch/opt/bin/trel" 2>&1 | od -c)
[ "$hint" = "$(printf '\nFM0022(I) Installed text\n\n' | od -c)" ] || fail "catalog under the prefix not used: $hint"
# ORVHOME names where the catalog is: one that holds none gets the
# built-in texts and the line that says so, not the installed catalog.
mkdir "$scratch/empty"
hint=$(env -i PATH=/usr/bin:/bin LANG=C ORVHOME="$scratch/empty" "$scratch/opt/bin/trel" 2>&1 | od -c)
[ "$hint" = "$(printf 'catopen: No such file or directory\n\nFM0022(I) For help: trel -h\n\n' | od -c)" ] ||
    fail "ORVHOME without a catalog: $hint"
# trel-import's texts come from the same catalog.
sed 's/^143 .*/143 Installed hint\\n/' "$build/gen/nlsmsg.msg" >"$scratch/edited.msg"
rm -f "$scratch/opt/share/trel/pack/nlsmsg"
gencat "$scratch/opt/share/trel/pack/nlsmsg" "$scratch/edited.msg"
hint=$(env -i PATH=/usr/bin:/bin LANG=C "$scratch/opt/bin/trel-import" 2>&1 || true)
[ "$hint" = "$(printf 'trel-import: no kind given\nInstalled hint')" ] || fail "trel-import: catalog not used: $hint"

DESTDIR="$scratch/root" "$cmake" --install "$build" --prefix /usr >/dev/null
cmp -s "$build/pack/nlsmsg" "$scratch/root/usr/share/trel/pack/nlsmsg" ||
    fail "no catalog at /usr/share/trel/pack/nlsmsg"
[ ! -e "$scratch/root/usr/share/locale" ] || fail "installed under /usr/share/locale: $(find "$scratch/root/usr/share/locale")"
expect_completion "under /usr prefix" "$scratch/root/usr/share/bash-completion/completions/trel"
expect_own_catalog "under /usr prefix, staged" "$scratch/root/usr/bin/trel"
echo "install test passed"
