# Sourced by run.sh, test.sh and fuzz.sh: installs the Debian packages that are missing and builds.
# zelomar_install PACKAGE...: installs those that are missing.
# zelomar_build BUILD_DIR [cmake arguments...]: configures and builds.
# zelomar_compiler_cache: sets ZELOMAR_LAUNCHER, the cmake argument that builds through
#   ccache when it is there (and not through it when it is not).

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
# recordings of struck bars that the reading is measured on (a SoundFont's samples). The
# suite is built three times and again on every clean clone: ccache keeps what was compiled.
ZELOMAR_TEST_PACKAGES=(libgtest-dev libbenchmark-dev libfftw3-dev libx11-dev
                       xvfb xauth pulseaudio pulseaudio-utils dpkg-dev file lintian locales
                       fluid-soundfont-gm ccache)

# The cache lives outside the checkout (ccache's own default, ~/.cache/ccache), so that a
# clean clone finds what the last one compiled. Paths are taken relative to the checkout and
# the build folder is left out of the hash, so that a clone elsewhere hits the same entries;
# the debug information of a hit then names the folder it was first compiled in. A fresh
# clone's files are all new: their times must not stop the cache from trusting them, nor
# must the precompiled headers' macros.
zelomar_compiler_cache() {
    ZELOMAR_LAUNCHER=-DCMAKE_CXX_COMPILER_LAUNCHER=
    command -v ccache >/dev/null || return 0
    export CCACHE_BASEDIR=$ZELOMAR_ROOT
    export CCACHE_NOHASHDIR=true
    export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
    ZELOMAR_LAUNCHER=-DCMAKE_CXX_COMPILER_LAUNCHER=ccache
}

zelomar_build() {
    local build_dir=$1
    shift
    zelomar_compiler_cache
    cmake -S "$ZELOMAR_ROOT" -B "$build_dir" "$@" "$ZELOMAR_LAUNCHER"
    cmake --build "$build_dir" -j "$(nproc)"
}
