#!/usr/bin/env bash
# cpack -G DEB builds a sound Debian package whose unpacked trel finds its
# catalog. Skipped (status 77) where dpkg-deb is missing.
# Usage: package_test.sh CPACK BUILD_DIR VERSION TREL_LOCALE_CATALOG
set -euo pipefail
cpack="$1" build="$2" version="$3" locale_catalog="$4"
. "$(dirname "$0")/installed_trel.sh"

command -v dpkg-deb >/dev/null && command -v dpkg >/dev/null || { echo "dpkg-deb missing: skipped"; exit 77; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/pkg" >"$scratch/cpack.log" 2>&1 ||
    fail "cpack: $(cat "$scratch/cpack.log")"
deb=$(ls "$scratch"/pkg/*.deb)
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "trel_${version}_$arch.deb" ] || fail "package file name $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = trel ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = utils ] || fail "Section: $(field Section)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
field Maintainer | grep -Eq '^[^<>]+ <[^@<>]+@[^@<>]+>$' || fail "Maintainer: $(field Maintainer)"
for dep in libc6 libstdc++6; do
    field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | grep -Fxq "$dep" || fail "Depends lacks $dep: $(field Depends)"
done
field Description | head -1 | grep -q . || fail "no description summary"
[ "$(field Description | wc -l)" -gt 1 ] || fail "no long description"

dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $NF }' | sort >"$scratch/files"
{
    echo ./usr/bin/trel
    echo ./usr/share/bash-completion/completions/trel
    [ "$locale_catalog" = OFF ] || printf '%s\n' ./usr/share/locale/C/LC_MESSAGES/nlsmsg ./usr/share/locale/en/LC_MESSAGES/nlsmsg
    echo ./usr/share/man/man1/trel.1.gz
    echo ./usr/share/trel/pack/nlsmsg
} | cmp -s - "$scratch/files" ||
    fail "package contents: $(cat "$scratch/files")"

dpkg-deb -x "$deb" "$scratch/root"
root="$scratch/root"
expect_usage "unpacked, ORVHOME" "$root/usr/bin/trel" LANG=C ORVHOME="$root/usr/share/trel"
[ "$locale_catalog" = OFF ] || for lang in C $(english_locales); do
    expect_usage "unpacked, default search, LANG=$lang" "$root/usr/bin/trel" \
        LANG="$lang" NLSPATH="$(default_nlspath "$root")"
done
expect_completion "packaged" "$root/usr/share/bash-completion/completions/trel"
if command -v groff >/dev/null; then
    warnings=$(gzip -dc "$root/usr/share/man/man1/trel.1.gz" | groff -man -ww -z 2>&1)
    [ -z "$warnings" ] || fail "packaged manual page: $warnings"
fi
echo "package test passed"
