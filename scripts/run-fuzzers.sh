#!/usr/bin/env bash
# run-fuzzers.sh BUILD_DIR SECONDS: runs every fuzz_<format> target of the build for SECONDS
# each, seeded from tests/data/<format>/. Any finding fails the run.
set -euo pipefail
build=$(cd "$1" && pwd)  # absolute: the fuzzers run inside their corpus folder
seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
found=0
for target in "$build"/fuzz/fuzz_*; do
    [[ -x $target && -f $target ]] || continue
    found=1
    format=${target##*/fuzz_}
    corpus=$(mktemp -d)
    if [[ -d $root/tests/data/$format ]]; then
        find "$root/tests/data/$format" -type f -size -1024k -exec cp {} "$corpus"/ \;
    fi
    echo "fuzzing $format for ${seconds}s"
    (cd "$corpus" && "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
        -print_final_stats=1 "$corpus")
    rm -rf "$corpus"
done
[[ $found == 1 ]] || echo "no fuzz targets built"
