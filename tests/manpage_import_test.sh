#!/usr/bin/env bash
# trel-import's manual page renders without a warning and documents every
# option and kind that --help names. Skipped (status 77) where groff is
# missing.
# Usage: manpage_import_test.sh MAN_PAGE TREL_IMPORT
set -euo pipefail
page="$1" program="$2"
command -v groff >/dev/null || { echo "groff missing: skipped"; exit 77; }

warnings=$(groff -man -ww -z "$page" 2>&1)
[ -z "$warnings" ] || { echo "FAIL: groff -man -ww -z $page:"; echo "$warnings"; exit 1; }

missing=
for option in $("$program" --help | grep -oE '^  +-[-a-z]+' | tr -d ' '); do
    grep -Eq "^\.BI? $(sed 's/-/\\\\-/g' <<<"$option")( |$)" "$page" || missing="$missing $option"
done
for kind in map gdg rec ceda fct; do
    grep -qx "\.B $kind" "$page" || missing="$missing $kind"
done
[ -z "$missing" ] || { echo "FAIL: without an entry:$missing"; exit 1; }
echo "manual page test passed"
