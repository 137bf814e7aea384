#!/usr/bin/env bash
# Builds the Debian package, installs it, starts the installed program on the test's X
# display and removes the package again. Exit 77: skipped.
set -euo pipefail
build=$1
[ "$(id -u)" -eq 0 ] || { echo "installing a package needs root"; exit 77; }
if dpkg-query -W -f='${Status}' zelomar 2>/dev/null | grep -q "install ok installed"; then
    echo "zelomar is installed on this machine already; not touching it"
    exit 77
fi
out=$(mktemp -d)
trap 'dpkg -r zelomar >/dev/null 2>&1 || true; rm -rf "$out"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$out" >/dev/null
deb=$(ls "$out"/zelomar_*.deb)
echo "Depends: $(dpkg-deb -f "$deb" Depends)"
for dependency in libwxgtk3.2-1 libsfml-audio2.5 libpulse0; do
    dpkg-deb -f "$deb" Depends | grep -q "$dependency" || { echo "missing dependency $dependency"; exit 1; }
done
# Silent at lintian's default level: no error, no warning.
if command -v lintian >/dev/null; then
    lintian --fail-on error,warning "$deb"
else
    echo "lintian is not installed; scripts/setup.sh lists it"
    exit 1
fi
dpkg -i "$deb"
test -x /usr/bin/zelomar
test -f /usr/share/man/man1/zelomar.1.gz
test -f /usr/share/doc/zelomar/copyright
# The command line answers without a display. Read whole first: the usage is longer than a
# pipe's first write, and grep -q leaving after its match would end the writer with SIGPIPE.
usage=$(env -u DISPLAY /usr/bin/zelomar --help)
grep -q -- "--analyze DATEI" <<< "$usage"
grep -q "^Categories=.*Audio" /usr/share/applications/zelomar.desktop
test -f /usr/share/icons/hicolor/scalable/apps/zelomar.svg
# Started and still up after three seconds: timeout ends it with 124.
status=0
timeout 3 /usr/bin/zelomar || status=$?
[ "$status" -eq 124 ] || { echo "zelomar ended with $status"; exit 1; }
