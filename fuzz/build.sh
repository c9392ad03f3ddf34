#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/ (or the directory given).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-fuzz}
probe='extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }'
if ! command -v clang++ >/dev/null ||
   ! echo "$probe" | clang++ -fsanitize=fuzzer -x c++ - -o /dev/null 2>/dev/null; then
    if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
        apt-get update -qq && apt-get install -y -qq clang libclang-rt-dev >/dev/null
    else
        echo "fuzz/build.sh: needs clang++ with libFuzzer (Debian: apt-get install clang libclang-rt-dev)" >&2
        exit 1
    fi
fi
cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTREL_FUZZ=ON -DTREL_BUILD_TESTS=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)"
