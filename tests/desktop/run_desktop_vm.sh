#!/bin/bash
# Boots one case of the desktop tests in the full-root VM (tests/vm/full_root_vm.sh), whose
# chroot of the host's root runs desktop_case.sh: udevd, an X server on the dummy video driver
# with xf86-input-libinput, the evdev, libinput and XInput2 watchers, the virtual Joy-Con of
# tests/vm and the shipped stepwright with its uinput keyboard.
#
#   run_desktop_vm.sh --stepwright BIN --player BIN --observer BIN --libinput-watcher BIN
#                     --xi2-watcher BIN --cache DIR CASE OUT
#
# CASE holds setting.cfg, scenario and case.env (TIME_LIMIT=seconds). OUT receives what the run
# left (stdout, stderr, status, stepwright.log, the traces of the player and the three
# watchers, the programs' messages, Xorg.log, dmesg) and console.log, the kernel's and the
# init's output. Exit status 0 when the VM sent its results back; 77 when a part of the VM is
# missing here (a package); otherwise 1, also when a program of the build is missing. The
# reason goes to stderr.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
fail() { echo "run_desktop_vm: $*" >&2; exit 1; }
missing() { echo "run_desktop_vm: $*" >&2; exit 77; }
. "$here/../vm/full_root_vm.sh"

while [ $# -gt 2 ]; do
    case "$1" in
        --stepwright) stepwright=$2 ;;
        --player) player=$2 ;;
        --observer) observer=$2 ;;
        --libinput-watcher) libinput_watcher=$2 ;;
        --xi2-watcher) xi2_watcher=$2 ;;
        --cache) cache=$2 ;;
        *) fail "unknown option $1" ;;
    esac
    shift 2
done
[ $# -eq 2 ] || fail "usage: run_desktop_vm.sh --stepwright BIN --player BIN --observer BIN --libinput-watcher BIN --xi2-watcher BIN --cache DIR CASE OUT"

check_full_root_tools
[ -x /lib/systemd/systemd-udevd ] && command -v udevadm >/dev/null || missing "systemd-udevd is missing (package udev)"
command -v Xorg >/dev/null || missing "Xorg is missing (package xserver-xorg-core)"
xorg_modules=/usr/lib/xorg/modules
[ -f $xorg_modules/drivers/dummy_drv.so ] || missing "the X server's dummy video driver is missing (package xserver-xorg-video-dummy)"
[ -f $xorg_modules/input/libinput_drv.so ] || missing "xf86-input-libinput is missing (package xserver-xorg-input-libinput)"
for program in "$stepwright" "$player" "$observer" "$libinput_watcher" "$xi2_watcher"; do
    [ -x "$program" ] || fail "$program is missing (the default build makes it)"
done

full_root_modules=(hid uhid hid-generic evdev uinput)
boot_full_root "$cache" "$1" "$2" "$here/desktop_case.sh" \
    STEPWRIGHT="$(realpath "$stepwright")" PLAYER="$(realpath "$player")" OBSERVER="$(realpath "$observer")" \
    LIBINPUT_WATCHER="$(realpath "$libinput_watcher")" XI2_WATCHER="$(realpath "$xi2_watcher")" \
    XORG_CONFIG="$here/xorg.conf" ||
    fail "the VM sent no results back (see $2/console.log)"
