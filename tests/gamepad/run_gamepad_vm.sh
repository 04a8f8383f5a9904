#!/bin/bash
# Boots one case of the gamepad tests in the full-root VM (tests/vm/full_root_vm.sh), whose
# chroot of the host's root runs gamepad_case.sh: udevd, SDL2's game controller watcher, the
# virtual Joy-Con of tests/vm and the shipped stepwright with its uinput gamepad.
#
#   run_gamepad_vm.sh --stepwright BIN --player BIN --sdl-watcher BIN --cache DIR CASE OUT
#
# CASE holds setting.cfg, scenario and case.env (TIME_LIMIT=seconds, END_SIGNAL=TERM for a case
# ended from outside). OUT receives what the run left (stdout, stderr, status, stepwright.log,
# the traces of the player and the SDL watcher, the gamepad's udev properties, the programs'
# messages, dmesg) and console.log, the kernel's and the init's output. Exit status 0 when the
# VM sent its results back; 77 when a part of the VM is missing here (a package); otherwise 1,
# also when a program of the build is missing. The reason goes to stderr.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
fail() { echo "run_gamepad_vm: $*" >&2; exit 1; }
missing() { echo "run_gamepad_vm: $*" >&2; exit 77; }
. "$here/../vm/full_root_vm.sh"

while [ $# -gt 2 ]; do
    case "$1" in
        --stepwright) stepwright=$2 ;;
        --player) player=$2 ;;
        --sdl-watcher) sdl_watcher=$2 ;;
        --cache) cache=$2 ;;
        *) fail "unknown option $1" ;;
    esac
    shift 2
done
[ $# -eq 2 ] || fail "usage: run_gamepad_vm.sh --stepwright BIN --player BIN --sdl-watcher BIN --cache DIR CASE OUT"

check_full_root_tools
[ -x /lib/systemd/systemd-udevd ] && command -v udevadm >/dev/null || missing "systemd-udevd is missing (package udev)"
for program in "$stepwright" "$player" "$sdl_watcher"; do
    [ -x "$program" ] || fail "$program is missing (the default build makes it)"
done

full_root_modules=(hid uhid hid-generic evdev uinput)
boot_full_root "$cache" "$1" "$2" "$here/gamepad_case.sh" \
    STEPWRIGHT="$(realpath "$stepwright")" PLAYER="$(realpath "$player")" SDL_WATCHER="$(realpath "$sdl_watcher")" ||
    fail "the VM sent no results back (see $2/console.log)"
