#!/usr/bin/env bash
# The packages that cpack builds from the install rules: a sound Debian
# package whose unpacked trel finds its catalog (deb); the same package as
# lintian sees it, without a single error or warning (lintian); and an RPM
# package with the same files (rpm). Each is skipped (status 77) where its
# tools are missing.
# Usage: package_test.sh deb|lintian|rpm CPACK BUILD_DIR VERSION RELEASE
set -euo pipefail
mode="$1" cpack="$2" build="$3" version="$4" release="$5"
tests=$(cd "$(dirname "$0")" && pwd)
. "$tests/installed_trel.sh"

skip() { echo "$1 missing: skipped"; exit 77; }
case $mode in
deb) command -v dpkg-deb >/dev/null && command -v dpkg >/dev/null || skip dpkg-deb ;;
lintian) command -v dpkg-deb >/dev/null || skip dpkg-deb; command -v lintian >/dev/null || skip lintian ;;
rpm) command -v rpmbuild >/dev/null && command -v rpm >/dev/null || skip rpmbuild ;;
*) fail "unknown mode $mode" ;;
esac

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The regular files of either package, with their absolute names.
expected_files()
{
    printf '%s\n' /usr/bin/trel /usr/bin/trel-import /usr/share/bash-completion/completions/trel \
        /usr/share/bash-completion/completions/trel-import
    [ "$mode" = rpm ] || echo /usr/share/doc/trel/changelog.Debian.gz
    echo /usr/share/doc/trel/copyright
    [ "$mode" = rpm ] || echo /usr/share/lintian/overrides/trel
    printf '%s\n' /usr/share/man/man1/trel-import.1.gz /usr/share/man/man1/trel.1.gz /usr/share/trel/pack/nlsmsg
}

# check_root ROOT: the files of a package unpacked under ROOT.
check_root()
{
    local root="$1"
    expect_usage "unpacked, ORVHOME" "$root/usr/bin/trel" LANG=C ORVHOME="$root/usr/share/trel"
    expect_own_catalog "unpacked" "$root/usr/bin/trel"
    if command -v groff >/dev/null; then
        for page in trel trel-import; do
            warnings=$(gzip -dc "$root/usr/share/man/man1/$page.1.gz" | groff -man -ww -z 2>&1)
            [ -z "$warnings" ] || fail "packaged manual page $page.1: $warnings"
        done
        "$root/usr/bin/trel-import" --version | grep -qx "trel-import $version" || fail "packaged trel-import"
    fi
    expect_completion "packaged" "$root/usr/share/bash-completion/completions/trel"

    # The copyright file in the machine-readable format, holding LICENSE.
    local copyright="$root/usr/share/doc/trel/copyright"
    [ "$(head -1 "$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
        fail "copyright: $(head -1 "$copyright")"
    grep -qx 'Files: \*' "$copyright" && grep -qx 'Copyright: 2026 The trel authors' "$copyright" &&
        grep -qx 'License: Expat' "$copyright" || fail "copyright: $(cat "$copyright")"
    sed -n '/^License: Expat$/,$ { /^License:/d; s/^ //; s/^\.$//; p; }' "$copyright" >"$scratch/terms"
    sed '1,/^Copyright (c)/d' "$tests/../LICENSE" | sed '1{/^$/d}' | cmp -s - "$scratch/terms" ||
        fail "copyright does not hold the license terms: $(cat "$scratch/terms")"

    # The Debian changelog: gzip -9n (no name, no time stamp), made from
    # CHANGELOG.md, its latest entry the package's version.
    if [ "$mode" != rpm ]; then
        local changelog="$root/usr/share/doc/trel/changelog.Debian.gz"
        [ "$(od -An -tx1 -j3 -N5 "$changelog" | tr -d ' ')" = 0000000000 ] ||
            fail "changelog.Debian.gz holds a name or time stamp"
        local text
        text=$(gzip -dc "$changelog") || fail "changelog.Debian.gz is no gzip file"
        [[ ${text%%$'\n'*} == "trel ($version-$release) unstable; urgency=medium" ]] || fail "changelog: $text"
        [ "$(grep -c '^trel (' <<<"$text")" = "$(grep -c '^## ' "$tests/../CHANGELOG.md")" ] ||
            fail "changelog.Debian.gz lacks entries of CHANGELOG.md: $text"
        first_item=$(sed -n '/^- /{s/^- //p;q;}' "$tests/../CHANGELOG.md")
        grep -qxF "  * $first_item" <<<"$text" || fail "changelog.Debian.gz lacks \"$first_item\": $text"
    fi

    # Fortified calls, a stack protector, PIE, full RELRO with immediate binding.
    if command -v readelf >/dev/null; then
        local name bin header dynamic symbols
        for name in trel trel-import; do
            bin="$root/usr/bin/$name"
            header=$(readelf -hlW "$bin") dynamic=$(readelf -dW "$bin") symbols=$(readelf --dyn-syms -W "$bin")
            grep -q 'Type: *DYN' <<<"$header" || fail "$name is no position-independent executable"
            grep -q GNU_RELRO <<<"$header" || fail "$name has no RELRO segment"
            grep -q 'FLAGS.*BIND_NOW' <<<"$dynamic" || fail "$name is not bound immediately"
            grep -q __stack_chk_fail <<<"$symbols" || fail "$name has no stack protector"
            grep -q '__[a-z]*printf_chk' <<<"$symbols" || fail "$name has no fortified calls"
        done
    fi
}

build_package()
{
    "$cpack" -G "$1" --config "$build/CPackConfig.cmake" -B "$scratch/pkg" >"$scratch/cpack.log" 2>&1 ||
        fail "cpack -G $1: $(cat "$scratch/cpack.log")"
}

if [ "$mode" = rpm ]; then
    build_package RPM
    rpm=$(ls "$scratch"/pkg/*.rpm)
    arch=$(rpm -qp --qf '%{ARCH}' "$rpm")
    [ "$(basename "$rpm")" = "trel-$version-$release.$arch.rpm" ] || fail "package file name $(basename "$rpm")"
    fields=$(rpm -qp --qf '%{NAME} %{VERSION} %{RELEASE} %{LICENSE}' "$rpm")
    [ "$fields" = "trel $version $release MIT" ] || fail "name, version, release, license: $fields"
    [ "$(rpm -qp --qf '%{DESCRIPTION}' "$rpm" | wc -l)" -gt 1 ] || fail "no long description"
    summary=$(rpm -qp --qf '%{SUMMARY}' "$rpm")
    [[ $summary == [A-Z]* ]] || fail "summary not capitalised: $summary"
    packager=$(rpm -qp --qf '%{PACKAGER}' "$rpm")
    [ "$packager" = "The trel authors" ] || fail "Packager: $packager"
    group=$(rpm -qp --qf '%{GROUP}' "$rpm")
    [ "$group" = "Applications/System" ] || fail "Group: $group"
    # The changelog, made from CHANGELOG.md: the package's version first,
    # and its first item.
    changelog=$(rpm -qp --changelog "$rpm")
    [[ ${changelog%%$'\n'*} == "* "*" - $version-$release" ]] || fail "changelog: $changelog"
    first_item=$(sed -n '/^- /{p;q;}' "$tests/../CHANGELOG.md")
    grep -qxF -e "$first_item" <<<"$changelog" || fail "changelog lacks \"$first_item\": $changelog"
    # rpmlint, where installed, may find nothing but the missing signature
    # and home page (the project has none to name) and what the package's
    # Debian ways bring: the license named MIT, the manual page compressed
    # with gzip (which it checks before its name) and so taken for missing.
    if command -v rpmlint >/dev/null; then
        rpmlint "$rpm" >"$scratch/rpmlint" 2>&1 || true
        grep -q 'packages* and [0-9]* specfiles* checked' "$scratch/rpmlint" || fail "rpmlint: $(cat "$scratch/rpmlint")"
        findings=$(grep -E '^[^ ]+: [EW]: ' "$scratch/rpmlint" |
            grep -vE ': [EW]: (no-signature|no-url-tag|invalid-license MIT|no-manual-page-for-binary trel(-import)?|manpage-not-compressed [a-z0-9]+ /usr/share/man/man1/trel(-import)?\.1\.gz)$' ||
            true)
        [ -z "$findings" ] || fail "rpmlint: $findings"
    fi
    requires=$(rpm -qpR "$rpm")
    grep -q "^libc.so.6" <<<"$requires" || fail "Requires lacks libc.so.6: $requires"
    # The C++ runtime is linked into the tool.
    ! grep -q "^libstdc++" <<<"$requires" || fail "Requires names the C++ runtime: $requires"
    rpm -qlpv "$rpm" | awk '$1 ~ /^-/ { print $NF }' | sort >"$scratch/files"
    expected_files | cmp -s - "$scratch/files" || fail "package contents: $(cat "$scratch/files")"
    # The system's own directories are left to the packages that own them.
    owned=$(rpm -qlp "$rpm" |
        grep -Ex '/usr(/bin|/share(/(man(/man1)?|doc|bash-completion(/completions)?))?)?' ||
        true)
    [ -z "$owned" ] || fail "package owns $owned"
    if command -v rpm2cpio >/dev/null && command -v cpio >/dev/null; then
        mkdir "$scratch/root"
        (cd "$scratch/root" && rpm2cpio "$rpm" | cpio -idm --quiet) || fail "rpm2cpio"
        check_root "$scratch/root"
    fi
    echo "rpm package test passed"
    exit 0
fi

build_package DEB
deb=$(ls "$scratch"/pkg/*.deb)
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "trel_${version}-${release}_$arch.deb" ] || fail "package file name $(basename "$deb")"

if [ "$mode" = lintian ]; then
    # With --fail-on none the status tells only whether lintian ran; every
    # error and warning counts.
    lintian --fail-on none "$deb" >"$scratch/lintian" 2>&1 || fail "lintian: $(cat "$scratch/lintian")"
    findings=$(grep -E '^[EW]: ' "$scratch/lintian" || true)
    [ -z "$findings" ] || fail "lintian: $findings"
    echo "lintian test passed"
    exit 0
fi

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = trel ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version-$release" ] || fail "Version: $(field Version)"
[ "$(field Section)" = utils ] || fail "Section: $(field Section)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
field Maintainer | grep -Eq '^[^<>]+ <[^@<>]+@[^@<>]+>$' || fail "Maintainer: $(field Maintainer)"
depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
grep -Fxq libc6 <<<"$depends" || fail "Depends lacks libc6: $(field Depends)"
! grep -Eq '^libstdc\+\+|^libgcc' <<<"$depends" || fail "Depends names the C++ runtime: $(field Depends)"
field Description | head -1 | grep -q . || fail "no description summary"
[ "$(field Description | wc -l)" -gt 1 ] || fail "no long description"

dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $NF }' | sed 's/^\.//' | sort >"$scratch/files"
expected_files | cmp -s - "$scratch/files" || fail "package contents: $(cat "$scratch/files")"

dpkg-deb -x "$deb" "$scratch/root"
check_root "$scratch/root"
echo "package test passed"
