#!/usr/bin/env bash
# The manual page renders without a single warning and documents every
# option. Skipped (status 77) where groff is missing.
# Usage: manpage_test.sh MAN_PAGE
set -euo pipefail
page="$1"
command -v groff >/dev/null || { echo "groff missing: skipped"; exit 77; }

warnings=$(groff -man -ww -z "$page" 2>&1)
[ -z "$warnings" ] || { echo "FAIL: groff -man -ww -z $page:"; echo "$warnings"; exit 1; }

missing=
for letter in i o V v N r R K t c d f g T C D F G e p P n x y h a w; do
    grep -Eq "^\.BI? \\\\-$letter( |$)" "$page" || missing="$missing -$letter"
done
[ -z "$missing" ] || { echo "FAIL: options without an entry:$missing"; exit 1; }
echo "manual page test passed"
