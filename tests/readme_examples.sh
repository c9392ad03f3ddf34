#!/usr/bin/env bash
# Runs every example of the README (the "$ " lines of its console blocks) in a
# scratch copy of examples/ and checks that it still prints what the README
# shows: standard output and standard error together, in order. The recipes
# (the sh blocks under "### Recipes") must end with status 0 and print
# nothing on standard error. All of it runs twice in the same directory, as
# a reader who pastes it twice would, and must print the same both times.
# The examples of the manual page are run the same way.
# The first command of .ci/run must be the README's test command.
#   readme_examples.sh SOURCE_DIR BUILD_DIR
set -u
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/run" "$scratch/blocks"
cp -r "$src/examples" "$scratch/run/"

export PATH="$build:/usr/bin:/bin" ORVHOME="$build" LANG=C LC_ALL=C
unset NLSPATH

failures=0
blocks=0

# expect_quiet_run LABEL DIR PASS SCRIPT CATOPEN [BASH_OPTION...]: SCRIPT,
# run in DIR by bash, ends with status 0 and prints nothing on standard
# error; on pass 2 it prints what it printed on pass 1. With CATOPEN
# "catopen", a script that sets ORVHOME itself names a catalog that need
# not be there, and the line that says so is let pass.
expect_quiet_run()
{
    local label=$1 dir=$2 pass=$3 script=$4 catopen=$5 status=0
    shift 5
    (cd "$dir" && bash "$@" "$script") >"$script.out$pass" 2>"$script.err" || status=$?
    if [ "$catopen" = catopen ] && grep -q '^ORVHOME=' "$script"; then
        sed -i '/^catopen: /d' "$script.err"
    fi
    if [ "$status" -ne 0 ] || [ -s "$script.err" ]; then
        echo "$label, run $pass: status $status:"
        cat "$script" "$script.err"
        failures=$((failures + 1))
    elif [ "$pass" = 2 ] && ! cmp -s "$script.out1" "$script.out2"; then
        echo "$label prints otherwise when run again:"
        cat "$script"
        diff "$script.out1" "$script.out2" | head -20
        failures=$((failures + 1))
    fi
}

# Each console block: the commands and the expected output, separated per
# command. Each recipe: one file of shell commands.
awk -v dir="$scratch/blocks" '
    /^### / { recipes = $0 == "### Recipes" }
    /^```console$/ { inblock = 1; n++; cmd = 0; next }
    /^```sh$/ && recipes { inrecipe = 1; r++; file = sprintf("%s/recipe%03d.sh", dir, r); printf "" > file; next }
    /^```$/ { inblock = 0; inrecipe = 0; next }
    inrecipe { print > file; next }
    inblock && /^\$ / { cmd++; file = sprintf("%s/block%03d.%03d", dir, n, cmd)
                        print substr($0, 3) > (file ".cmd"); printf "" > (file ".expected"); next }
    inblock && cmd > 0 { print > (file ".expected") }
' "$src/README.md"

ls "$scratch"/blocks/recipe*.sh >/dev/null 2>&1 || { echo "no README recipes found"; exit 1; }
for pass in 1 2; do
    for recipe in "$scratch"/blocks/recipe*.sh; do
        expect_quiet_run "README recipe" "$scratch/run" "$pass" "$recipe" ""
    done
    for cmd_file in "$scratch"/blocks/block*.cmd; do
        [ -e "$cmd_file" ] || break
        blocks=$((blocks + 1))
        expected=${cmd_file%.cmd}.expected
        actual=${cmd_file%.cmd}.actual
        (cd "$scratch/run" && bash -c "$(cat "$cmd_file")") >"$actual" 2>&1
        if ! cmp -s "$expected" "$actual"; then
            echo "README example differs on run $pass: $(cat "$cmd_file")"
            diff -u "$expected" "$actual" | head -40
            failures=$((failures + 1))
        fi
    done
done
if [ "$blocks" -eq 0 ]; then
    echo "no README examples found"
    exit 1
fi

# What the directory recipe made: the map's directories under root/, none
# named after an unresolved variable.
for dir in data/prod/payroll data/test/gl opt/batch/sys1/proclib; do
    [ -d "$scratch/run/root/$dir" ] || { echo "README recipe made no root/$dir"; failures=$((failures + 1)); }
done
if [ -n "$(find "$scratch/run/root" -name '*${*')" ]; then
    echo "README recipe made $(find "$scratch/run/root" -name '*${*')"
    failures=$((failures + 1))
fi

# The directory recipe on a map of what the list cannot hand to mkdir as it
# stands: a file directly under /, relative names, a VSAM file, a variable.
# Only the absolute directories of the tree are made, under root/.
dir_recipe=$(grep -l 'mkdir -p' "$scratch"/blocks/recipe*.sh | head -1)
mkdir "$scratch/edge"
printf '%s\n' 'A.TOP;C;FS;/data1;;0;' 'A.REL;C;FS;data1;;0;' 'A.RELDIR;C;FS;rel/f;;0;' 'A.DEEP;C;FS;/u/app/f;;0;' \
    'A.VS;C;VS;/vs/dir/f;;0;' 'A.VAR;C;FS;/w/${ENV}/f;;0;' 'A.LIB;__LIB;FS;/lib/one;;0;' >"$scratch/edge/edge.map"
sed 's|examples/prod.map|edge.map|' "$dir_recipe" >"$scratch/edge.sh"
status=0
(cd "$scratch/edge" && bash "$scratch/edge.sh") >"$scratch/edge.out" 2>&1 || status=$?
made=$(cd "$scratch/edge" && find . -mindepth 1 | LC_ALL=C sort | paste -sd ' ' -)
if ! grep -q edge.map "$scratch/edge.sh" || [ "$status" -ne 0 ] || [ -s "$scratch/edge.out" ] ||
    [ "$made" != "./edge.map ./root ./root/lib ./root/lib/one ./root/u ./root/u/app" ]; then
    echo "README directory recipe on a map with a file under /, relative names, VSAM: status $status, made: $made"
    cat "$scratch/edge.sh" "$scratch/edge.out"
    failures=$((failures + 1))
fi

# The README's check for names made twice names those that a -D made; trel
# itself says nothing about them.
check=$(grep -h "^cut -d';' -f1 renamed.map " "$scratch"/blocks/recipe*.sh | head -1)
status=0
(cd "$scratch/run" && rm -f twice.map && trel -i examples/prod.map -d PROD.PAYROLL. -D 'PROD.%{D2}' -o twice.map) \
    >"$scratch/twice.out" 2>&1 || status=$?
twice=$(cd "$scratch/run" && bash -c "${check//renamed.map/twice.map}")
if [ -z "$check" ] || [ "$status" -ne 0 ] || [ -s "$scratch/twice.out" ] || [ "$twice" != PROD.PAYROLL ]; then
    echo "README check for names made twice: '$check' printed '$twice' (trel: status $status)"
    cat "$scratch/twice.out"
    failures=$((failures + 1))
fi

# The manual page's examples (each .nf block of EXAMPLES a script), as
# written and in order, twice, in a directory that holds only the files they
# read: each ends with status 0 and prints nothing on standard error but the
# catalog line of the one that names a catalog that is not there.
awk -v dir="$scratch/blocks" '
    /^\.SH / { examples = $0 == ".SH EXAMPLES" }
    examples && /^\.nf$/ { n++; file = sprintf("%s/man%03d.sh", dir, n); printf "" > file; inblock = 1; next }
    /^\.fi$/ { inblock = 0 }
    inblock { print > file }
' "$src/man/trel.1"
for block in "$scratch"/blocks/man*.sh; do
    sed -i -e 's/\\-/-/g' -e "s/\\\\(aq/'/g" -e 's/\\(ti/~/g' -e 's/\\&//g' -e 's/\\e/\\/g' "$block"
done
ls "$scratch"/blocks/man*.sh >/dev/null 2>&1 || { echo "no manual page examples found"; exit 1; }
mkdir "$scratch/man"
cp "$src"/examples/prod.* "$scratch/man/"
for pass in 1 2; do
    for block in "$scratch"/blocks/man*.sh; do
        expect_quiet_run "manual page example" "$scratch/man" "$pass" "$block" catopen -e
    done
done
for made in moved.map prod-only.map vsam.map ceda.map gdg.map rec.map recprop/FB80.trel root/data/prod/payroll; do
    [ -e "$scratch/man/$made" ] || { echo "manual page examples made no $made"; failures=$((failures + 1)); }
done

# CI runs the README's test command first.
test_command=$(awk '/^```sh$/ { n++; getline; if (n == 2) { print; exit } }' "$src/README.md")
ci_command=$(grep -v -e '^#' -e '^set ' -e '^cd ' -e '^$' "$src/.ci/run" | head -1)
if [ "$test_command" != "$ci_command" ]; then
    echo "the first command of .ci/run is not the README's test command:"
    echo "  README: $test_command"
    echo "  CI:     $ci_command"
    failures=$((failures + 1))
fi
exit $((failures > 0))
