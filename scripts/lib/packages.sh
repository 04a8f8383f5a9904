# Installs the Debian/Ubuntu packages that are missing, and nothing when all are there.
# Usage: ensure_packages name...   (apt-get; through sudo when not root)

ensure_packages() {
    local missing=() name
    for name in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$name")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "need root or sudo to install: ${missing[*]}" >&2; return 1; }
        sudo=(sudo)
    fi
    echo "installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -q </dev/null
    "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
}

# What building and running the program needs.
build_packages=(build-essential cmake pkg-config libhidapi-dev libevdev-dev)

# What the desktop tests need besides the real-kernel tests' VM: udevd, the X server on the
# dummy video driver with xf86-input-libinput, and the libraries of the libinput and XInput2
# watchers.
desktop_packages=(udev xserver-xorg-core xserver-xorg-video-dummy xserver-xorg-input-libinput
    libinput-dev libudev-dev libx11-dev libxi-dev)

# What the gamepad tests need besides the real-kernel tests' VM: udevd, and SDL2 for the watcher
# that reads the virtual gamepad as a game does.
gamepad_packages=(udev libsdl2-dev)

# What scripts/package needs beyond that: the Debian package, and the Windows zip (HIDAPI for
# Windows comes from Debian's hidapi source package, through apt-get source).
deb_packages=(debhelper dpkg-dev)
windows_packages=(g++-mingw-w64-x86-64 dpkg-dev)
# What the checks of the two packages need (tests/packaging).
package_check_packages=(lintian icoutils unzip udev)

# The program's version, as CMakeLists.txt gives it; run from the source folder.
stepwright_version() {
    sed -n 's/^project(stepwright VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt
}

# Runs a command with its output kept in a log that is shown only when it fails.
quietly() {
    local log
    log=$(mktemp)
    if ! "$@" >"$log" 2>&1; then
        cat "$log" >&2
        rm -f "$log"
        echo "failed: $*" >&2
        return 1
    fi
    rm -f "$log"
}
