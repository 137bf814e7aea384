# Sourced by run.sh and test.sh: installs the Debian packages that are missing and builds.
# Usage: zelomar_setup BUILD_DIR [extra packages...] [-- extra cmake arguments...]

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
# and without it OpenAL has no PulseAudio back end.
ZELOMAR_PACKAGES=(g++ make cmake pkg-config libwxgtk3.2-dev libsfml-dev libpulse0
                  libgtest-dev libbenchmark-dev fonts-dejavu-core)

zelomar_build() {
    local build_dir=$1
    shift
    cmake -S "$ZELOMAR_ROOT" -B "$build_dir" "$@"
    cmake --build "$build_dir" -j "$(nproc)"
}
