#!/usr/bin/env bash
# Coverage-guided fuzzing of every reader of outside input (tests/fuzz): builds the fuzz
# targets with clang's libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer into
# build-fuzz, nothing else of the program.
#
#   scripts/fuzz.sh TARGET [SECONDS]  one campaign on TARGET (600 s unless given), at the
#                                     lowest priority: new inputs go to build-fuzz/corpus/TARGET,
#                                     an input that fails to build-fuzz/findings/TARGET, the log
#                                     to build-fuzz/runs
#   scripts/fuzz.sh --replay          every target over its corpus in tests/fuzz once; fails
#                                     if any input crashes, hangs, leaks or is reported
#   scripts/fuzz.sh --list            the targets
#
# A target NAME is the folder tests/fuzz/NAME (its corpus) and the executable fuzz_NAME.
# An input is a hang after 5 s.
set -euo pipefail
ZELOMAR_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ZELOMAR_ROOT/scripts/setup.sh"
build_dir="$ZELOMAR_ROOT/build-fuzz"
corpora="$ZELOMAR_ROOT/tests/fuzz"

targets() {
    local folder
    for folder in "$corpora"/*/; do basename "$folder"; done
}

usage() {
    sed -n '5,12s/^# \{0,1\}//p' "$0" >&2
    exit 2
}

[ $# -ge 1 ] || usage
case "$1" in
    --list) targets; exit 0 ;;
    --replay) ;;
    -*) usage ;;
    *) [ -d "$corpora/$1" ] || { echo "no such target: $1 (scripts/fuzz.sh --list)" >&2; exit 2; } ;;
esac

zelomar_install "${ZELOMAR_PACKAGES[@]}" clang-14 libclang-rt-14-dev nlohmann-json3-dev ccache
zelomar_compiler_cache
CC=clang-14 CXX=clang++-14 cmake -S "$ZELOMAR_ROOT" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZELOMAR_TESTS=OFF -DZELOMAR_FUZZ=ON "$ZELOMAR_LAUNCHER" >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target fuzzers

# A report ends the run; a leak is one too, except those of system libraries listed in
# the suppressions.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:handle_abort=1"
export LSAN_OPTIONS="suppressions=$ZELOMAR_ROOT/scripts/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The targets write each input to a file, and the project and settings writers sync theirs:
# in memory that costs nothing.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm

if [ "$1" = --replay ]; then
    failed=()
    for target in $(targets); do
        inputs=("$corpora/$target"/*)
        [ -e "${inputs[0]}" ] || { echo "$target: empty corpus" >&2; failed+=("$target"); continue; }
        echo "== $target: ${#inputs[@]} inputs"
        log="$build_dir/replay-$target.log"
        if ! "$build_dir/fuzz_$target" -timeout=5 -detect_leaks=1 "${inputs[@]}" >"$log" 2>&1; then
            tail -n 60 "$log"
            failed+=("$target")
        fi
    done
    if [ ${#failed[@]} -ne 0 ]; then
        echo "fuzz replay failed: ${failed[*]}"
        exit 1
    fi
    echo "fuzz replay: every input of every target passed"
    exit 0
fi

target=$1
seconds=${2:-600}
run="$build_dir/runs/$target-$(date -u +%Y%m%dT%H%M%SZ)"
mkdir -p "$build_dir/corpus/$target" "$build_dir/findings/$target" "$run"
cd "$run"
# The machine is shared: one job at the lowest priority. The first corpus folder takes what
# the campaign finds; the committed seeds are read only.
status=0
nice -n 19 "$build_dir/fuzz_$target" -jobs=1 -max_total_time="$seconds" -timeout=5 -detect_leaks=1 \
    -print_final_stats=1 -artifact_prefix="$build_dir/findings/$target/" \
    "$build_dir/corpus/$target" "$corpora/$target" || status=$?
tail -n 12 "$run/fuzz-0.log"
echo "log: $run/fuzz-0.log"
exit $status
