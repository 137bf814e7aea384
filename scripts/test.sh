#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole suite: GUI tests on a private X
# server, audio tests through a private PulseAudio server whose null sink's monitor is the
# default capture device. Stops exactly what it started, also on failure or interruption.
#
#   scripts/test.sh [--sanitize address|thread] [ctest arguments...]
set -euo pipefail
ZELOMAR_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ZELOMAR_ROOT/scripts/setup.sh"

sanitize=""
if [ "${1:-}" = "--sanitize" ]; then
    sanitize=${2:?"--sanitize needs address or thread"}
    shift 2
    case "$sanitize" in address|thread) ;; *) echo "unknown sanitizer: $sanitize" >&2; exit 2 ;; esac
fi
build_dir="$ZELOMAR_ROOT/build${sanitize:+-$sanitize}"

zelomar_install "${ZELOMAR_PACKAGES[@]}" "${ZELOMAR_TEST_PACKAGES[@]}"
zelomar_build "$build_dir" -DCMAKE_BUILD_TYPE=Release -DZELOMAR_TESTS=ON -DZELOMAR_SANITIZE="$sanitize"

runtime=$(mktemp -d /tmp/zelomar-test.XXXXXX)
chmod 700 "$runtime"
xvfb_pid="" pulse_pid="" feeder_pid=""
cleanup() {
    local pid
    for pid in "$feeder_pid" "$pulse_pid" "$xvfb_pid"; do
        [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    # Only now that the daemon is gone may its runtime folder go.
    rm -rf "$runtime"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# X server on a free display of its own choosing. Without -noreset it resets each time its
# last client leaves, and a client connecting during the reset is refused: with test
# processes coming and going, that happens now and then. ZELOMAR_SCREEN=1920x1080x24 gives a
# screen on which the largest window a test takes a picture of fits whole; the suite's own
# figures (the soak test's memory) are those of the usual screen.
exec 3<> "$runtime/display"
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 "${ZELOMAR_SCREEN:-1280x1024x24}" >"$runtime/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$runtime/display" ] && break; sleep 0.1; done
exec 3>&-
[ -s "$runtime/display" ] || { echo "Xvfb did not start:"; cat "$runtime/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n1 "$runtime/display")"
export NO_AT_BRIDGE=1

# Sound server: a 48 kHz mono null sink, so played samples arrive bit for bit.
export XDG_RUNTIME_DIR=$runtime
export HOME=$runtime  # the daemon keeps its cookie and state under HOME
pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit=yes -n \
    --load=module-native-protocol-unix \
    --load="module-null-sink sink_name=nullsink rate=48000 channels=1 format=s16le" \
    >"$runtime/pulse.log" 2>&1 &
pulse_pid=$!
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null 2>&1 || { echo "PulseAudio did not start:"; cat "$runtime/pulse.log"; exit 1; }
pactl set-default-sink nullsink
pactl set-default-source nullsink.monitor
# An idle null sink's monitor delivers late and in bursts; keep it rendering.
pacat -p --latency-msec=10 --raw --format=s16le --rate=48000 --channels=1 -d nullsink /dev/zero &
feeder_pid=$!
# It delivers late and in bursts at first: ready once a second of samples has come through.
received=$(timeout 20 parec -d nullsink.monitor --raw --format=s16le --rate=48000 --channels=1 2>/dev/null |
           head -c 96000 | wc -c || true)
[ "$received" = 96000 ] || { echo "The null sink's monitor delivers nothing:"; cat "$runtime/pulse.log"; exit 1; }
# OpenAL would otherwise fall back to ALSA and fill the log when a test removes the server.
export ALSOFT_DRIVERS=pulse

if [ -n "$sanitize" ]; then
    supp="$ZELOMAR_ROOT/scripts/sanitizers"
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
    export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    export TSAN_OPTIONS="suppressions=$supp/tsan.supp:halt_on_error=1:second_deadlock_stack=1"
fi

status=0
ctest --test-dir "$build_dir" --output-on-failure --timeout 600 -j "$(nproc)" "$@" || status=$?
exit $status
