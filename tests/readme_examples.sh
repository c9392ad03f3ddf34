#!/usr/bin/env bash
# Runs every example of the README (the "$ " lines of its console blocks) in a
# scratch copy of examples/ and checks that it still prints what the README
# shows: standard output and standard error together, in order.
#   readme_examples.sh SOURCE_DIR BUILD_DIR
set -u
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r "$src/examples" "$scratch/"

export PATH="$build:/usr/bin:/bin" ORVHOME="$build" LANG=C LC_ALL=C
unset NLSPATH

failures=0
blocks=0
# Each block: the commands and the expected output, separated per command.
awk -v dir="$scratch" '
    /^```console$/ { inblock = 1; n++; cmd = 0; next }
    /^```$/ && inblock { inblock = 0; next }
    inblock && /^\$ / { cmd++; file = sprintf("%s/block%03d.%03d", dir, n, cmd)
                        print substr($0, 3) > (file ".cmd"); printf "" > (file ".expected"); next }
    inblock && cmd > 0 { print > (file ".expected") }
' "$src/README.md"

for cmd_file in "$scratch"/block*.cmd; do
    [ -e "$cmd_file" ] || break
    blocks=$((blocks + 1))
    expected=${cmd_file%.cmd}.expected
    actual=${cmd_file%.cmd}.actual
    (cd "$scratch" && bash -c "$(cat "$cmd_file")") >"$actual" 2>&1
    if ! cmp -s "$expected" "$actual"; then
        echo "README example differs: $(cat "$cmd_file")"
        diff -u "$expected" "$actual" | head -40
        failures=$((failures + 1))
    fi
done
if [ "$blocks" -eq 0 ]; then
    echo "no README examples found"
    exit 1
fi
exit $((failures > 0))
