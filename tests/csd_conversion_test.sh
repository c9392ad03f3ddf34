#!/usr/bin/env bash
# The manual page's conversion of batch CSD utility input into the form -v
# reads, run as the page prints it: the converted table drives the VSAM
# update, while the input as it is does not.
# Usage: csd_conversion_test.sh MAN_PAGE TREL BUILD_DIR
set -uo pipefail
page=$(realpath "$1") trel=$(realpath "$2") build=$(realpath "$3")

fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1

# The command, from its first line to the one that writes prod.ceda, with the
# page's escapes undone.
sed -n '/^awk \\(aq\/^\\e\*\//,/ >prod\.ceda$/p' "$page" |
    sed 's/\\(aq/'"'"'/g; s/\\(ti/~/g; s/\\-/-/g; s/\\e/\\/g' >convert.sh
[ -s convert.sh ] || fail "no conversion in $page"

cat >csd.txt <<'CSD'
* Files of the claims system
DEFINE FILE(CLAIMCIF) GROUP(DEMOGRP)
       DSNAME(PROD.CLAIM.CIF) RECORDFORMAT(V)
       DESCRIPTION(Claims master file)
Define File(Claimidx) Group(Demogrp)
       DSname(PROD.CLAIM.IDX)
DEFINE FILE(NODSN) GROUP(DEMOGRP) DESCRIPTION(dataset from the job)
DEFINE TDQUEUE(LOGQ) GROUP(DEMOGRP) TYPE(EXTRA) DSNAME(PROD.CLAIM.LOG)
DEFINE FILE(CLAIMHST) GROUP(DEMOGRP) DSNAME(PROD.CLAIM.HIST)
* DEFINE FILE(OLDFILE) GROUP(DEMOGRP)
*        DSNAME(PROD.CLAIM.OLD)
ADD GROUP(DEMOGRP) LIST(DEMOLIST)
CSD
printf 'DEFINE FILE(CLAIMCIF) GROUP(DEMOGRP)\n       DSNAME(PROD.CLAIM.CIF)\n' >upper.csd
printf 'Define File(Claimcif) Group(Demogrp)\n       DSname(PROD.CLAIM.CIF)\n' >mixed.csd
cat >claims.map <<'MAP'
PROD.CLAIM.CIF;USERCAT1;FS;/data/claim/cif.dat;;0;
PROD.CLAIM.IDX;USERCAT1;FS;/data/claim/idx.dat;;0;
PROD.CLAIM.HIST;USERCAT1;FS;/data/claim/hist.dat;;0;
PROD.CLAIM.LOG;USERCAT1;FS;/data/claim/log.dat;;0;
PROD.CLAIM.OLD;USERCAT1;FS;/data/claim/old.dat;;0;
MAP

bash convert.sh >convert.out 2>&1 || fail "conversion: $(cat convert.out)"
[ ! -s convert.out ] || fail "conversion printed: $(cat convert.out)"
printf '%s\n' 'FILE(CLAIMCIF)' 'DSNAME(PROD.CLAIM.CIF)' 'FILE(CLAIMIDX)' 'DSNAME(PROD.CLAIM.IDX)' \
    'FILE(CLAIMHST)' 'DSNAME(PROD.CLAIM.HIST)' | cmp -s - prod.ceda ||
    fail "converted table: $(cat prod.ceda)"

banner() { printf '%86s\n  ** %s **  \n%86s\n' '' "$1" ''; }
rule=$(printf '%79s' '' | tr ' ' -)
header() { printf '\n\t\t\t%s\n\t\tDataSet Name\t\t\tCatalog    Type  Mapped Name\n%s\n' "$1" "$rule"; }
{
    header "List of modified entries"
    printf '%-48s%-11s%-3s   %s\n' PROD.CLAIM.CIF USERCAT1 VS CLAIMCIF PROD.CLAIM.IDX USERCAT1 VS CLAIMIDX \
        PROD.CLAIM.HIST USERCAT1 VS CLAIMHST
    echo "$rule"
} >converted.out
: >converted.err
: >upper.out
banner 'FM0048(S) Invalid entry in VSAM Table, line 2, DSNAME(PROD.CLAIM.CIF. Command aborted.' >upper.err
{ header "List of matching entries"; echo "$rule"; } >mixed.out
banner 'FM0064(W) WARNING:No matching entries found between claims.map and mixed.csd.' >mixed.err

# check NAME STATUS TABLE OPTIONS...: the run's standard output, standard
# error and status are NAME.out, NAME.err and STATUS.
failures=0
check()
{
    local name="$1" status="$2" table="$3" got=0
    shift 3
    rm -f new.map
    env -i PATH=/usr/bin:/bin LANG=C ORVHOME="$build" "$trel" -i claims.map -v "$table" "$@" \
        >run.out 2>run.err || got=$?
    if ! cmp -s "$name.out" run.out || ! cmp -s "$name.err" run.err || [ "$got" != "$status" ]; then
        echo "FAIL: trel -i claims.map -v $table $*: status $got, expected $status"
        diff "$name.out" run.out
        diff "$name.err" run.err
        failures=$((failures + 1))
    fi
}
check converted 0 prod.ceda -P -o new.map
check upper 2 upper.csd -p
check mixed 1 mixed.csd -p
[ "$failures" -eq 0 ] || exit 1

# The converted table's update, written out.
rm -f new.map
env -i PATH=/usr/bin:/bin LANG=C ORVHOME="$build" "$trel" -i claims.map -v prod.ceda -o new.map ||
    fail "update with the converted table"
printf '%s\n' 'PROD.CLAIM.CIF;USERCAT1;VS;CLAIMCIF;;0;' 'PROD.CLAIM.IDX;USERCAT1;VS;CLAIMIDX;;0;' \
    'PROD.CLAIM.HIST;USERCAT1;VS;CLAIMHST;;0;' 'PROD.CLAIM.LOG;USERCAT1;FS;/data/claim/log.dat;;0;' \
    'PROD.CLAIM.OLD;USERCAT1;FS;/data/claim/old.dat;;0;' | cmp -s - new.map || fail "written map: $(cat new.map)"
echo "CSD conversion test passed"
