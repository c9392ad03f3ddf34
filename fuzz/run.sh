#!/usr/bin/env bash
# Builds the fuzz targets and runs each for a bounded time (seconds, default
# 60), seeded from fuzz/corpus/<target>/. What a run learns stays in
# build-fuzz/corpus/<target>/; a crash, leak or sanitizer report is saved in
# build-fuzz/artifacts/ and ends the script with a failure. Give target names
# after the time to run only those.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-60}
shift || true
dir=$root/build-fuzz
fuzz/build.sh "$dir" >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for source in fuzz/*_fuzz.cc; do
        name=$(basename "$source" _fuzz.cc)
        targets+=("$name")
    done
fi

# The targets write and sync a map for every input: memory is quicker.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm

status=0
for name in "${targets[@]}"; do
    corpus=$dir/corpus/$name
    artifacts=$dir/artifacts/$name
    mkdir -p "$corpus" "$artifacts"
    seeds=()
    [ -d "fuzz/corpus/$name" ] && seeds+=("$root/fuzz/corpus/$name")
    [ -d "fuzz/regress/$name" ] && seeds+=("$root/fuzz/regress/$name")
    dict=()
    [ -f "fuzz/$name.dict" ] && dict+=("-dict=$root/fuzz/$name.dict")
    echo "fuzz: $name for ${seconds}s"
    # close_fd_mask=3: the target's listings and banners are not the log.
    if ! "$dir/fuzz/fuzz_$name" -max_total_time="$seconds" -max_len=16384 -timeout=10 \
        -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$artifacts/" "${dict[@]}" \
        "$corpus" "${seeds[@]}" 2>"$dir/$name.log"; then
        status=1
        echo "fuzz: $name found something; see $dir/$name.log and $artifacts/" >&2
    fi
    grep -E '^stat::(number_of_executed_units|new_units_added|peak_rss_mb)' "$dir/$name.log" | sed 's/^/  /' || true
done
exit $status
