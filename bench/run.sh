#!/usr/bin/env bash
# Times every action of trel as a whole process on generated maps of
# 1,000,000 and 10,000,000 entries, beside outside tools doing the same work
# on the same files in the same run, and checks the speed, processor time and
# memory budgets: on all processors, and again on the first size bound to two
# processors and to one, where the yardsticks are bound alike so that each
# column compares like with like.
#
#   bench/run.sh                                       the full benchmark
#   TREL_BENCH_SIZES="100000" TREL_BENCH_RUNS=1 bench/run.sh    a quick check
#
# TREL_BENCH_SIZES  map sizes, in entries ("1000000 10000000")
# TREL_BENCH_RUNS   runs per size: one number, or one per size (7, 3 from 10M)
# TREL_BENCH_PINNED sizes run again bound to each set of TREL_BENCH_CPUS (the
#                   first size; empty for none)
# TREL_BENCH_CPUS   processor sets of those runs, of one or two processors each,
#                   the only counts with budgets ("0,1 0")
# TREL_BENCH_DIR    where the maps are kept and the runs write (/tmp/trel-bench)
# TREL_BENCH_BUILD  build directory (build-bench), TREL_BENCH_JOBS its -j (8)
# TREL_BENCH_LISTING datasets of the catalog listing that trel-import reads
#                   (100000; empty for no such run)
#
# Exit status: 0 when every budget is met, 1 when any is missed, 2 when the
# benchmark cannot run or a timed command fails.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${TREL_BENCH_BUILD:-$root/build-bench}
scratch=${TREL_BENCH_DIR:-/tmp/trel-bench}
read -r -a sizes <<<"${TREL_BENCH_SIZES:-1000000 10000000}"
read -r -a runs_of <<<"${TREL_BENCH_RUNS:-}"
# Empty: no pinned runs.
read -r -a pinned_sizes <<<"${TREL_BENCH_PINNED-${sizes[0]}}"
read -r -a cpu_sets <<<"${TREL_BENCH_CPUS:-0,1 0}"
table_lines=100000
formats=1000
seed=20261222

fail() {
    echo "bench: $*" >&2
    exit 2
}

((${#sizes[@]} > 0)) || fail "TREL_BENCH_SIZES names no size"
for size in "${sizes[@]}" "${pinned_sizes[@]}"; do
    [[ $size =~ ^[1-9][0-9]*$ ]] || fail "not a size: $size"
done
# How many processors a taskset list names: the budgets of a bound run
# depend on it.
cpu_count() {
    local part count=0
    local -a parts
    IFS=, read -r -a parts <<<"$1"
    for part in "${parts[@]}"; do
        if [[ $part =~ ^([0-9]+)-([0-9]+)$ ]]; then
            count=$((count + 10#${BASH_REMATCH[2]} - 10#${BASH_REMATCH[1]} + 1))
        else
            count=$((count + 1))
        fi
    done
    echo "$count"
}
cpu_counts=""
for cpu_set in "${cpu_sets[@]}"; do
    [[ $cpu_set =~ ^[0-9]+(-[0-9]+)?(,[0-9]+(-[0-9]+)?)*$ ]] || fail "not a processor list: $cpu_set"
    count=$(cpu_count "$cpu_set")
    ((count == 1 || count == 2)) || fail "budgets exist for one or two processors, not $count ($cpu_set)"
    cpu_counts+="$cpu_set:$count "
done
((${#pinned_sizes[@]} == 0 || ${#cpu_sets[@]} > 0)) || fail "TREL_BENCH_CPUS names no processors"
for n in "${runs_of[@]}"; do
    [[ $n =~ ^[1-9][0-9]*$ ]] || fail "not a number of runs: $n"
done
((${#runs_of[@]} <= 1 || ${#runs_of[@]} == ${#sizes[@]})) ||
    fail "TREL_BENCH_RUNS gives one number, or one per size"
tools=(/usr/bin/time mawk cut sort cp sync)
((${#pinned_sizes[@]} == 0 || ${#cpu_sets[@]} == 0)) || tools+=(taskset)
for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null || fail "$tool is needed"
done

# Runs of one size: one number for all sizes, or the one in the same place;
# by default fewer from 10M entries on, where one run takes minutes.
runs_for() {
    local i
    ((${#runs_of[@]} == 0)) && { (($1 >= 10000000)) && echo 3 || echo 7; return; }
    ((${#runs_of[@]} == 1)) && { echo "${runs_of[0]}"; return; }
    for i in "${!sizes[@]}"; do
        [ "${sizes[i]}" = "$1" ] && { echo "${runs_of[i]}"; return; }
    done
    echo "${runs_of[0]}"
}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTREL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"${TREL_BENCH_JOBS:-8}" --target trel trel_genmap trel-import trel_genlisting >/dev/null
trel=$build/trel
export ORVHOME=$build LANG=C LC_ALL=C
# A thread cap left in the environment would time something else.
unset TREL_THREADS

mkdir -p "$scratch"
work=$(mktemp -d "$scratch/run.XXXXXX")
generating=""
trap 'rm -rf "$work" ${generating:+"$generating"}' EXIT
results=$work/results.txt
: >"$results"

q() { printf '%q' "$1"; }

# The map and tables of one size, generated once and kept in the scratch
# directory for later runs with the same generator and parameters. A new set
# is written under a temporary name and renamed into place when complete, so
# that an interrupted generation is never taken for a finished one.
dataset() {
    local size=$1 dir=$scratch/map-$1 params tmp old
    params="trel_genmap $size $table_lines $formats $seed $(cksum <"$root/bench/genmap.cc")"
    if [ "$(cat "$dir/params" 2>/dev/null)" != "$params" ]; then
        echo "bench: generating the map of $size entries in $dir" >&2
        tmp=$(mktemp -d "$scratch/.map-$size.XXXXXX")
        generating=$tmp
        "$build/trel_genmap" "$tmp" "$size" "$table_lines" "$formats" "$seed"
        echo "$params" >"$tmp/params"
        if [ -e "$dir" ]; then
            old=$(mktemp -d "$scratch/.old-$size.XXXXXX")
            mv "$dir" "$old/"
            rm -rf "$old"
        fi
        mv "$tmp" "$dir"
        generating=""
    fi
}

# The commands of one size, registered with `item KIND NAME PREPARE CMD`,
# KIND being "yardstick" or "action", CMD a shell command line.
names=()
kinds=()
prepares=()
commands=()
item() {
    kinds+=("$1")
    names+=("$2")
    prepares+=("$3")
    commands+=("$4")
}

median() {
    local -a v
    mapfile -t v < <(printf '%s\n' "$@" | sort -n)
    local n=${#v[@]}
    if ((n % 2)); then
        echo "${v[n / 2]}"
    else
        echo $(((v[n / 2 - 1] + v[n / 2]) / 2))
    fi
}

# Runs each command once, untimed: it fills the page cache, shows that every
# command works, gives the peak memory of the actions (under /usr/bin/time)
# and keeps the two listings for comparison.
warm_up() {
    local size=$1 i out
    peaks=()
    for i in "${!names[@]}"; do
        eval "${prepares[i]}"
        out=/dev/null
        case ${names[i]} in
        "mawk listing") out=$work/listing.mawk ;;
        "FILTER -p") out=$work/listing.trel ;;
        esac
        if [ "${kinds[i]}" = action ]; then
            eval "/usr/bin/time -f %M -o \"\$work/time.txt\" ${commands[i]}" >"$out" 2>"$work/stderr.txt" ||
                failed "$size" "${names[i]}"
            peaks[i]=$(tail -n 1 "$work/time.txt")
        else
            eval "${commands[i]}" >"$out" 2>"$work/stderr.txt" || failed "$size" "${names[i]}"
            peaks[i]=""
        fi
    done
}

failed() {
    local status=$?
    echo "bench: $2 ended with status $status at $1 entries:" >&2
    head -n 5 "$work/stderr.txt" >&2
    exit 2
}

# Times every command RUNS times and appends the medians of its seconds and of
# its processor time to $results. Every run times each command once, in turn,
# so that a slower spell of the machine falls on all of them alike instead of
# on the few measured during it. The clock is read in this shell around each
# command alike, outside tools and trel; what PREPARE does (removing the
# outputs of the last run, writing out what is still unwritten) stays outside
# the timing. Processor time (user + system, of the command and everything it
# started) comes from bash's `time`, in milliseconds: /usr/bin/time gives only
# hundredths, a tenth of a small run.
run_items() {
    local phase=$1 size=$2 runs=$3 i r start end user sys TIMEFORMAT='%3U %3S'
    local -a times cpu
    warm_up "$size"
    for i in "${!names[@]}"; do
        times[i]=""
        cpu[i]=""
    done
    for ((r = 1; r <= runs; r++)); do
        echo "bench: $size entries, processors $phase, run $r of $runs" >&2
        for i in "${!names[@]}"; do
            eval "${prepares[i]}"
            start=$EPOCHREALTIME
            { time eval "${commands[i]}" >/dev/null 2>"$work/stderr.txt"; } 2>"$work/cpu.txt" ||
                failed "$size" "${names[i]}"
            end=$EPOCHREALTIME
            times[i]+="$((10#${end/./} - 10#${start/./})) "
            read -r user sys <"$work/cpu.txt"
            cpu[i]+="$(((10#${user/./} + 10#${sys/./}) * 1000)) "
        done
    done
    for i in "${!names[@]}"; do
        # shellcheck disable=SC2086
        printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$phase" "$size" "${kinds[i]}" "${names[i]}" \
            "$(median ${times[i]})" "${peaks[i]}" "$(median ${cpu[i]})" >>"$results"
    done
}

register() {
    local data=$scratch/map-$1 map new copy rec files tmpl clean f
    map=$(q "$data/map.map")
    new=$(q "$work/new.map")
    copy=$(q "$work/copy.map")
    rec=$(q "$work/recprop")
    files=$(q "$work/files")
    # As many small files as RECORD writes, one a format, for the disk's
    # share of making them durable.
    tmpl=$work/files-template
    if [ ! -d "$tmpl" ]; then
        mkdir "$tmpl"
        for ((f = 0; f < formats; f++)); do
            echo "record $((80 + f / 5))" >"$tmpl/F.$f"
        done
    fi
    clean="rm -rf $new $copy $rec $files; mkdir $rec; sync"
    names=()
    kinds=()
    prepares=()
    commands=()
    # The lines of FILTER -p's listing for the same selection, in one pass.
    item yardstick "mawk listing" "$clean" "mawk -F';' $(q '/^#/ || /^\r/ || /^$/ {next}
        $2 != "__LIB" && index($1, "PAYROLL") {
            if ($6 != "0") printf "%-48.45s%-11s%-3s   %s [%s]\n", $1, $2, "GDG", $4, $6
            else printf "%-48.45s%-11s%-3s   %s\n", $1, $2, $3, $4 }') $map"
    item yardstick "sort pipeline" "$clean" "cut -d';' -f4 $map | LC_ALL=C sort -u"
    item yardstick "cp" "$clean" "cp $map $copy"
    item yardstick "cp && sync" "$clean" "cp $map $copy && sync $copy"
    item yardstick "files cp" "$clean" "cp -r $(q "$tmpl") $files"
    item yardstick "files cp && sync" "$clean" "cp -r $(q "$tmpl") $files && sync $files/* $files"
    item action "FILTER -p" "$clean" "$(q "$trel") -i $map -p -d PAYROLL"
    item action "FILTER -F -o" "$clean" "$(q "$trel") -i $map -F '/data/%{d*}' -o $new"
    item action "FILTER -e -o" "$clean" "$(q "$trel") -i $map -e -d PAYROLL -o $new"
    item action "VSAM -V -o" "$clean" "$(q "$trel") -i $map -V $(q "$data/fct.txt") -o $new"
    item action "VSAM_CEDA -v -o" "$clean" "$(q "$trel") -i $map -v $(q "$data/ceda.txt") -o $new"
    item action "GDG -N -o" "$clean" "$(q "$trel") -i $map -N $(q "$data/gdg.txt") -o $new"
    item action "RECORD -r -R -o" "$clean" "$(q "$trel") -i $map -r $(q "$data/rdt.txt") -R $rec -o $new"
    item action "FILE_CHECK -K -x -y" "$clean" "$(q "$trel") -i $map -K -x -y"
}

for size in "${sizes[@]}" "${pinned_sizes[@]}"; do
    dataset "$size"
done

mapbytes=""
for size in "${sizes[@]}" "${pinned_sizes[@]}"; do
    mapbytes+="$size:$(stat -c %s "$scratch/map-$size/map.map") "
done

for size in "${sizes[@]}"; do
    register "$size"
    run_items all "$size" "$(runs_for "$size")"
    # The yardstick is only one if it prints what trel prints.
    mawk 'NR > 5 { print last } NR > 4 { last = $0 }' "$work/listing.trel" | cmp -s - "$work/listing.mawk" ||
        fail "the mawk listing differs from the lines of FILTER -p at $size entries"
done
# The bound runs each in a shell of its own, bound to the processors like
# everything it starts.
for size in "${pinned_sizes[@]}"; do
    register "$size"
    for cpu_set in "${cpu_sets[@]}"; do
        (
            taskset -p -c "$cpu_set" "$BASHPID" >/dev/null || fail "cannot bind to processors $cpu_set"
            run_items "$cpu_set" "$size" "$(runs_for "$size")"
        )
    done
done

# trel-import on a catalog listing in the report's layout, on processor 0,
# beside mawk printing the names of the listing's entry lines: one pass over
# the same file each. Its row is printed below the table.
listing_size=${TREL_BENCH_LISTING-100000}
listing_rows=""
listing_missed=0
if [ -n "$listing_size" ]; then
    listing_dir=$scratch/listing-$listing_size
    params="trel_genlisting $listing_size $seed $(cksum <"$root/bench/genlisting.cc")"
    if [ "$(cat "$listing_dir/params" 2>/dev/null)" != "$params" ]; then
        echo "bench: generating the listing of $listing_size datasets in $listing_dir" >&2
        rm -rf "$listing_dir"
        tmp=$(mktemp -d "$scratch/.listing-$listing_size.XXXXXX")
        generating=$tmp
        "$build/trel_genlisting" "$tmp/listing.txt" "$listing_size" "$seed"
        echo "$params" >"$tmp/params"
        mv "$tmp" "$listing_dir"
        generating=""
    fi
    listing=$listing_dir/listing.txt
    awk_cmd=(mawk '/^0(NONVSAM|CLUSTER|PATH|GDG BASE) +-+ /{print $NF}' "$listing")
    import_cmd=("$build/trel-import" map "$listing")
    taskset -c 0 "${awk_cmd[@]}" >"$work/listing.awk"
    taskset -c 0 "${import_cmd[@]}" >"$work/listing.map" 2>"$work/stderr.txt" ||
        fail "trel-import map ended with status $? on the listing: $(head -n 3 "$work/stderr.txt")"
    # Both saw the same datasets.
    [ "$(wc -l <"$work/listing.awk")" = "$(wc -l <"$work/listing.map")" ] ||
        fail "trel-import wrote $(wc -l <"$work/listing.map") entries for $(wc -l <"$work/listing.awk") entry lines"
    awk_times="" import_times=""
    runs=$(runs_for "${sizes[0]}")
    for ((r = 1; r <= runs; r++)); do
        echo "bench: listing of $listing_size datasets, processor 0, run $r of $runs" >&2
        start=$EPOCHREALTIME
        taskset -c 0 "${awk_cmd[@]}" >/dev/null
        end=$EPOCHREALTIME
        awk_times+="$((10#${end/./} - 10#${start/./})) "
        start=$EPOCHREALTIME
        taskset -c 0 "${import_cmd[@]}" >/dev/null
        end=$EPOCHREALTIME
        import_times+="$((10#${end/./} - 10#${start/./})) "
    done
    # shellcheck disable=SC2086
    awk_us=$(median $awk_times) import_us=$(median $import_times)
    listing_rows=$(mawk -v a="$awk_us" -v t="$import_us" -v n="$listing_size" \
        -v mib="$(stat -c %s "$listing")" -v lines="$(wc -l <"$listing")" 'BEGIN {
        printf "\ntrel-import on a catalog listing of %d datasets (%.1f MiB, %d lines), processor 0\n\n", n, mib / 1048576, lines
        printf "%-22s %8s  %-38s %8s %8s  %s\n", "run", "seconds", "budget", "figure", "limit", "verdict"
        printf "%-22s %8.3f\n", "mawk entry lines", a / 1e6
        v = t <= 2 * a ? "met" : "MISSED"
        printf "%-22s %8.3f  %-38s %8.3f %8.3f  %s\n", "trel-import map", t / 1e6, "seconds <= 2 x mawk entry lines", t / 1e6, 2 * a / 1e6, v
    }')
    ((import_us <= 2 * awk_us)) || listing_missed=1
fi

version=$(git -C "$root" describe --always --dirty 2>/dev/null || echo "not a git checkout")
status=0
mawk -F'\t' -v sizes="${sizes[*]}" -v mapbytes="$mapbytes" -v cpucounts="$cpu_counts" -v nproc="$(nproc)" \
    -v version="$version" '
    function label(s) {
        if (s % 1000000 == 0) return s / 1000000 "M"
        if (s % 1000 == 0) return s / 1000 "k"
        return s
    }
    function row(phase, size, name, secs, cpu, peak) {
        line = sprintf("%-5s %-5s %-20s %8s %8s %9s", label(size), phase, name, secs, cpu, peak)
    }
    function check(text, figure, limit, fmt) {
        printf "  %-42s " fmt " " fmt "  %s\n", text, figure, limit, (figure <= limit ? "met" : "MISSED")
        total++
        missed += (figure > limit)
    }
    function cont() { printf "%-5s %-5s %-20s %8s %8s %9s", "", "", "", "", "", "" }
    {
        key = $1 SUBSEP $2
        if (!(key in seen)) { seen[key] = 1; groups[++ng] = key }
        n[key]++
        name[key, n[key]] = $4; kind[key, n[key]] = $3
        secs[key, $4] = $5 / 1e6; peak[key, $4] = $6; cpu[key, $4] = $7 / 1e6
    }
    END {
        ns = split(sizes, sz, " ")
        nb = split(mapbytes, mb, " ")
        for (i = 1; i <= nb; i++) { split(mb[i], p, ":"); bytes[p[1]] = p[2] }
        # The budgets of each column, by how many processors it runs on:
        # fewer processors, less of the yardstick earned back by threads.
        nc = split(cpucounts, cc, " ")
        for (i = 1; i <= nc; i++) {
            split(cc[i], p, ":"); count[p[1]] = p[2]
            if (p[2] == 1 && one == "") one = p[1]
        }
        count["all"] = "all"
        listing["all"] = 0.15; update["all"] = 0.4; tree["all"] = 0.3
        listing[2] = 0.45; update[2] = 0.7; tree[2] = 0.65
        listing[1] = 0.8; update[1] = 1.2; tree[1] = 0.95
        printf "trel %s; %d processors; map sizes:", version, nproc
        for (i = 1; i <= nb; i++) {
            split(mb[i], p, ":")
            if (!(p[1] in shown)) printf " %s %.1f MiB", label(p[1]), p[2] / 1048576
            shown[p[1]] = 1
        }
        printf "\n\n%-5s %-5s %-20s %8s %8s %9s  %-42s %8s %8s  %s\n", "size", "cpus", "run", "seconds", "cpu s",
            "peak MiB", "budget", "figure", "limit", "verdict"
        for (g = 1; g <= ng; g++) {
            split(groups[g], gk, SUBSEP); phase = gk[1]; size = gk[2]; key = groups[g]
            c = count[phase]
            mawk_s = secs[key, "mawk listing"]; sort_s = secs[key, "sort pipeline"]
            disk = secs[key, "cp && sync"] - secs[key, "cp"]
            if (disk < 0) disk = 0
            files_disk = secs[key, "files cp && sync"] - secs[key, "files cp"]
            if (files_disk < 0) files_disk = 0
            prev = ""
            if (phase == "all")
                for (s = 2; s <= ns; s++) if (sz[s] == size) prev = sz[s - 1]
            big = phase == "all" && size == sz[ns]
            # The same run on one processor, to tell the processor time that
            # more threads waste.
            alone = phase == "all" && one != "" && ((one SUBSEP size) in seen) ? one SUBSEP size : ""
            for (i = 1; i <= n[key]; i++) {
                k = name[key, i]; t = secs[key, k]
                mib = peak[key, k] == "" ? "" : sprintf("%.1f", peak[key, k] / 1024)
                row(phase, size, k, sprintf("%.3f", t), sprintf("%.3f", cpu[key, k]), mib)
                if (kind[key, i] == "yardstick") {
                    sub(/ +$/, "", line)
                    print line
                    if (k == "cp && sync") {
                        row(phase, size, "disk share", sprintf("%.3f", disk), "", "")
                        sub(/ +$/, "", line)
                        print line
                    }
                    if (k == "files cp && sync") {
                        row(phase, size, "files disk share", sprintf("%.3f", files_disk), "", "")
                        sub(/ +$/, "", line)
                        print line
                    }
                    continue
                }
                printf "%s", line
                if (k == "FILTER -p")
                    check(sprintf("seconds <= %.4g x mawk listing", listing[c]), t, listing[c] * mawk_s, "%8.3f")
                else if (k ~ /^FILE_CHECK/)
                    check(sprintf("seconds <= %.4g x sort pipeline", tree[c]), t, tree[c] * sort_s, "%8.3f")
                else if (k ~ /^RECORD/)
                    # Its files are made durable before the map names them.
                    check(sprintf("seconds <= %.4g x mawk + both disk shares", update[c]), t,
                        update[c] * mawk_s + disk + files_disk, "%8.3f")
                else
                    check(sprintf("seconds <= %.4g x mawk listing + disk share", update[c]), t,
                        update[c] * mawk_s + disk, "%8.3f")
                if (alone != "" && cpu[alone, k] > 0) {
                    # The parallel tree groups and merges, work the serial
                    # one does not do.
                    f = k ~ /^FILE_CHECK/ ? 1.6 : 1.3
                    cont()
                    check(sprintf("cpu s / cpu s on processor %s <= %.4g", one, f), cpu[key, k] / cpu[alone, k],
                        f, "%8.2f")
                }
                if (prev != "" && secs["all" SUBSEP prev, k] > 0) {
                    cont()
                    f = 1.05 * size / prev
                    check(sprintf("seconds / seconds at %s <= %.4g", label(prev), f),
                        t / secs["all" SUBSEP prev, k], f, "%8.2f")
                }
                if (big) {
                    f = k ~ /^FILE_CHECK/ ? 1.9 : 1.5
                    cont()
                    check(sprintf("peak MiB <= %.1f x map size", f), peak[key, k] / 1024,
                        f * bytes[size] / 1048576, "%8.1f")
                }
            }
        }
        if (missed) printf "\n%d of %d budgets MISSED\n", missed, total
        else printf "\nall %d budgets met\n", total
        exit (missed > 0 ? 1 : 0)
    }' "$results" || status=$?
if [ -n "$listing_rows" ]; then
    echo "$listing_rows"
    if ((listing_missed)); then
        echo "the trel-import budget is MISSED"
        if ((status == 0)); then status=1; fi
    fi
fi
exit "$status"
