# Sourced by run.sh and test.sh: installs the Debian packages that are missing and builds.
# zelomar_install PACKAGE...: installs those that are missing.
# zelomar_build BUILD_DIR [cmake arguments...]: configures and builds.

zelomar_install() {
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -q
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# What building and running Zelomar needs. libpulse0 is only a recommendation of OpenAL,
# and without it OpenAL has no PulseAudio back end. GTK's headers, found by pkg-config: one
# dialog speaks to the toolkit's GTK widget directly.
ZELOMAR_PACKAGES=(g++ make cmake pkg-config libwxgtk3.2-dev libgtk-3-dev libsfml-dev libsqlite3-dev
                  libsndfile1-dev nlohmann-json3-dev libpulse0 fonts-dejavu-core)

# What the tests and benchmarks need besides: the test frameworks, FFTW to measure against,
# the X and sound servers the tests start, what building the Debian package calls
# (dpkg-shlibdeps, and `file`, with which CPack finds the binaries), and the locales' sources
# from which the CSV test makes a German and an English locale of its own, and the real
# recordings of struck bars that the reading is measured on (a SoundFont's samples).
ZELOMAR_TEST_PACKAGES=(libgtest-dev libbenchmark-dev libfftw3-dev libx11-dev
                       xvfb xauth pulseaudio pulseaudio-utils dpkg-dev file lintian locales
                       fluid-soundfont-gm)

zelomar_build() {
    local build_dir=$1
    shift
    cmake -S "$ZELOMAR_ROOT" -B "$build_dir" "$@"
    cmake --build "$build_dir" -j "$(nproc)"
}
