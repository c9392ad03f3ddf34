#!/usr/bin/env bash
# Times every action of trel as a whole process on generated maps of
# 100,000 and 1,000,000 entries, beside cat, wc -l and mawk on the same files,
# and checks the speed and memory budgets.
#
#   bench/run.sh            sizes 100000 and 1000000, 9 runs each
#   TREL_BENCH_SIZES="100000" TREL_BENCH_RUNS=3 bench/run.sh
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${TREL_BENCH_BUILD:-$root/build-bench}
out=${TREL_BENCH_DIR:-$root/bench/out}
sizes=${TREL_BENCH_SIZES:-"100000 1000000"}
runs=${TREL_BENCH_RUNS:-9}
table_lines=100000
formats=1000

for tool in /usr/bin/time mawk; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is needed" >&2; exit 2; }
done

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTREL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target trel trel_genmap >/dev/null
trel=$build/trel
export ORVHOME=$build LANG=C

mkdir -p "$out"
results=$out/results.txt
: >"$results"

# The actions of one size, registered with `action NAME SIZE PREPARE CMD...`
# and timed by run_actions: every run times each action once, in turn, so a
# slower spell of the machine falls on all of them alike instead of on the
# few measured during it. $prepare runs before each run, outside the timing.
names=()
sizes_of=()
prepares=()
commands=()
action() {
    names+=("$1")
    sizes_of+=("$2")
    prepares+=("$3")
    shift 3
    commands+=("$(printf '%q ' "$@")")
}

# Appends, per action, the median seconds and the largest peak resident size
# (KiB) of $runs runs to $results.
run_actions() {
    local n=${#names[@]} i t m start end
    local -a times peaks
    for ((i = 0; i < n; i++)); do
        times[i]=""
        peaks[i]=0
    done
    for _ in $(seq "$runs"); do
        for ((i = 0; i < n; i++)); do
            eval "${prepares[i]}"
            start=$EPOCHREALTIME
            eval "/usr/bin/time -f %M -o \"\$out/time.txt\" ${commands[i]}" >/dev/null 2>"$out/stderr.txt" || true
            end=$EPOCHREALTIME
            t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')
            m=$(tail -n 1 "$out/time.txt")
            times[i]+="$t "
            ((m > peaks[i])) && peaks[i]=$m
        done
    done
    for ((i = 0; i < n; i++)); do
        local median
        median=$(printf '%s\n' ${times[i]} | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
        echo "${names[i]} ${sizes_of[i]} $median ${peaks[i]}" >>"$results"
    done
    names=()
    sizes_of=()
    prepares=()
    commands=()
}

for size in $sizes; do
    data=$out/$size
    mkdir -p "$data/recprop"
    [ -s "$data/map.map" ] || "$build/trel_genmap" "$data" "$size" "$table_lines" "$formats"
    map=$data/map.map
    clean="rm -f $data/new.map"

    action cat "$size" : cat "$map"
    action "wc -l" "$size" : wc -l "$map"
    action mawk "$size" : mawk -F';' '/^#/ || /^\r/ || /^$/ {next}
        $2 != "__LIB" && index($1, "PAYROLL") {
            if ($6 != "0") printf "%-48.45s%-11s%-3s   %s [%s]\n", $1, $2, "GDG", $4, $6
            else printf "%-48.45s%-11s%-3s   %s\n", $1, $2, $3, $4 }' "$map"
    action "FILTER -p" "$size" : "$trel" -i "$map" -p -d PAYROLL
    action "FILTER -F -o" "$size" "$clean" "$trel" -i "$map" -F '/data/%{d*}' -o "$data/new.map"
    action "FILTER -e -o" "$size" "$clean" "$trel" -i "$map" -e -d PAYROLL -o "$data/new.map"
    action "VSAM -V -o" "$size" "$clean" "$trel" -i "$map" -V "$data/fct.txt" -o "$data/new.map"
    action "VSAM_CEDA -v -o" "$size" "$clean" "$trel" -i "$map" -v "$data/ceda.txt" -o "$data/new.map"
    action "GDG -N -o" "$size" "$clean" "$trel" -i "$map" -N "$data/gdg.txt" -o "$data/new.map"
    action "RECORD -r -R -o" "$size" "$clean" "$trel" -i "$map" -r "$data/rdt.txt" -R "$data/recprop" -o "$data/new.map"
    action "FILE_CHECK -K -x -y" "$size" : "$trel" -i "$map" -K -x -y
    run_actions
done

awk -v sizes="$sizes" '
    { name = $1; for (i = 2; i <= NF - 3; i++) name = name " " $i
      size = $(NF-2); secs[name, size] = $(NF-1); peak[name, size] = $NF
      if (!(name in seen)) { seen[name] = 1; order[++n] = name } }
    END {
        printf "%-22s %9s %8s %9s %8s %8s\n", "action", "size", "seconds", "peak MiB", "x mawk", "x cat"
        ns = split(sizes, sz, " ")
        for (s = 1; s <= ns; s++)
            for (i = 1; i <= n; i++) {
                k = order[i]; z = sz[s]
                if (!((k, z) in secs)) continue
                m = secs["mawk", z]; c = secs["cat", z]
                printf "%-22s %9d %8.3f %9.1f %8.2f %8.2f\n", k, z, secs[k, z], peak[k, z] / 1024,
                    (m > 0 ? secs[k, z] / m : 0), (c > 0 ? secs[k, z] / c : 0)
            }
    }' "$results"

# The budgets, on the largest size measured.
awk -v sizes="$sizes" -v mapsize_file="$out" '
    { name = $1; for (i = 2; i <= NF - 3; i++) name = name " " $i
      secs[name, $(NF-2)] = $(NF-1); peak[name, $(NF-2)] = $NF; names[name] = 1 }
    END {
        ns = split(sizes, sz, " "); big = sz[ns]; small = sz[1]; fail = 0
        p = secs["FILTER -p", big]; m = secs["mawk", big]
        r = p / (m > 0 ? m : 1)
        printf "\nbudget FILTER -p <= 0.5 x mawk (%d): %.2f %s\n", big, r, (r <= 0.5 ? "met" : "MISSED"); fail += (r > 0.5)
        for (k in names) {
            if (k == "cat" || k == "wc -l" || k == "mawk") continue
            r = secs[k, big] / (p > 0 ? p : 1)
            printf "budget %-20s <= 2 x FILTER -p (%d): %.2f %s\n", k, big, r, (r <= 2 ? "met" : "MISSED"); fail += (r > 2)
            if (ns > 1 && secs[k, small] > 0) {
                r = secs[k, big] / secs[k, small]
                printf "budget %-20s %d / %d <= 12: %.1f %s\n", k, big, small, r, (r <= 12 ? "met" : "MISSED"); fail += (r > 12)
            }
        }
        exit (fail > 0)
    }' "$results" && echo "all budgets met" || echo "some budgets missed"
# Peak memory, for the largest map measured.
big=${sizes##* }
bytes=$(stat -c %s "$out/$big/map.map")
awk -v b="$bytes" -v s="$big" '
    { name = $1; for (i = 2; i <= NF - 3; i++) name = name " " $i }
    $(NF-2) == s && name != "cat" && name != "wc -l" && name != "mawk" {
        r = $NF * 1024 / b
        printf "budget peak memory %-20s <= 3 x map size (%d): %.2f %s\n", name, s, r, (r <= 3 ? "met" : "MISSED") }' "$results"
