#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole suite: GUI and audio tests on private
# desktops, each an X server and a PulseAudio server whose null sink's monitor is the default
# capture device. Stops exactly what it started, also on failure or interruption.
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
pids=()
cleanup() {
    local k
    # Last started first: the feeders before their sound servers.
    for ((k = ${#pids[@]} - 1; k >= 0; k--)); do
        kill "${pids[k]}" 2>/dev/null && { wait "${pids[k]}" 2>/dev/null || true; }
    done
    # Only now that the daemons are gone may their runtime folders go.
    rm -rf "$runtime"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A desktop: an X server and a sound server of its own, in the folder $1, described for the
# tests in $1.env. The tests that need one take turns on it (tests/desktop.sh picks theirs);
# most of the suite's time they wait for sound playing in real time, so two desktops let two
# of them wait at once.
start_desktop() {
    local dir=$1
    mkdir -m 700 "$dir"
    # X server on a free display of its own choosing. Without -noreset it resets each time
    # its last client leaves, and a client connecting during the reset is refused: with test
    # processes coming and going, that happens now and then. ZELOMAR_SCREEN=1920x1080x24
    # gives a screen on which the largest window a test takes a picture of fits whole; the
    # suite's own figures (the soak test's memory) are those of the usual screen.
    exec 3<> "$dir/display"
    Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 "${ZELOMAR_SCREEN:-1280x1024x24}" >"$dir/xvfb.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
    exec 3>&-
    [ -s "$dir/display" ] || { echo "Xvfb did not start:"; cat "$dir/xvfb.log"; return 1; }

    # Sound server: a 48 kHz mono null sink, so played samples arrive bit for bit. The
    # daemon keeps its socket, cookie and state in the desktop's folder.
    local socket="$dir/pulse/native"
    XDG_RUNTIME_DIR=$dir HOME=$dir pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit=yes -n \
        --load=module-native-protocol-unix \
        --load="module-null-sink sink_name=nullsink rate=48000 channels=1 format=s16le" \
        >"$dir/pulse.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do pactl -s "$socket" info >/dev/null 2>&1 && break; sleep 0.1; done
    pactl -s "$socket" info >/dev/null 2>&1 || { echo "PulseAudio did not start:"; cat "$dir/pulse.log"; return 1; }
    pactl -s "$socket" set-default-sink nullsink
    pactl -s "$socket" set-default-source nullsink.monitor
    # An idle null sink's monitor delivers late and in bursts; keep it rendering.
    pacat -s "$socket" -p --latency-msec=10 --raw --format=s16le --rate=48000 --channels=1 -d nullsink /dev/zero &
    pids+=($!)
    # It delivers late and in bursts at first: ready once a second of samples has come through.
    local received
    received=$(timeout 20 parec -s "$socket" -d nullsink.monitor --raw --format=s16le --rate=48000 --channels=1 \
               2>/dev/null | head -c 96000 | wc -c || true)
    [ "$received" = 96000 ] || { echo "The null sink's monitor delivers nothing:"; cat "$dir/pulse.log"; return 1; }
    # A test that names a sound server of its own keeps it.
    printf 'export DISPLAY=:%s\n[ -n "${PULSE_SERVER:-}" ] || export PULSE_SERVER=unix:%s\n' \
        "$(head -n1 "$dir/display")" "$socket" >"$dir.env"
}

export ZELOMAR_DESKTOPS=$runtime
slots=()
for id in $(seq 0 $((${ZELOMAR_DESKTOP_COUNT:-2} - 1))); do
    start_desktop "$runtime/$id" || exit 1
    slots+=("{\"id\": \"$id\", \"slots\": 1}")
done
(IFS=,; printf '{"version": {"major": 1, "minor": 0}, "local": [{"desktops": [%s]}]}\n' "${slots[*]}") \
    >"$runtime/desktops.json"
# Whatever runs without a desktop of CTest's choosing gets the first one, as the default
# display and sound server.
export DISPLAY=":$(head -n1 "$runtime/0/display")"
export XDG_RUNTIME_DIR=$runtime/0
export HOME=$runtime
export NO_AT_BRIDGE=1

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
ctest --test-dir "$build_dir" --resource-spec-file "$runtime/desktops.json" --output-on-failure --timeout 600 \
    -j "$(nproc)" "$@" || status=$?
exit $status
