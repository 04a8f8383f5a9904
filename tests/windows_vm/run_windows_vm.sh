#!/bin/bash
# Boots one case of the Windows VM tests in the full-root VM (tests/vm/full_root_vm.sh), whose
# chroot of the host's root runs vm_case.sh: the virtual Joy-Con of tests/vm through uhid, and
# stepwright.exe under Wine, whose HID class reaches the Joy-Con's hidraw node through winebus.
#
#   run_windows_vm.sh --stepwright EXE --cfgmgr32 DLL --watcher EXE --player BIN --cache DIR CASE OUT
#
# CASE holds setting.cfg, scenario and case.env (TIME_LIMIT=seconds). OUT receives what the
# run left (stdout, stderr, status, stepwright.log, the player's and the key watcher's traces,
# the programs' messages, dmesg) and console.log, the kernel's and the init's output. The Wine
# prefix is made once in the cache directory, with winebus's SDL bus off so that its udev bus
# passes the hidraw node through, and laid into the VM as the read-only lower layer of an
# overlay. Exit status 0 when the VM sent its results back; 77 when a part of the VM is
# missing here (a package); otherwise 1, also when a program of the build is missing. The
# reason goes to stderr.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
fail() { echo "run_windows_vm: $*" >&2; exit 1; }
missing() { echo "run_windows_vm: $*" >&2; exit 77; }
. "$here/../vm/full_root_vm.sh"

while [ $# -gt 2 ]; do
    case "$1" in
        --stepwright) stepwright=$2 ;;
        --cfgmgr32) cfgmgr32=$2 ;;
        --watcher) watcher=$2 ;;
        --player) player=$2 ;;
        --cache) cache=$2 ;;
        *) fail "unknown option $1" ;;
    esac
    shift 2
done
[ $# -eq 2 ] || fail "usage: run_windows_vm.sh --stepwright EXE --cfgmgr32 DLL --watcher EXE --player BIN --cache DIR CASE OUT"
case_dir=$(realpath "$1")
out=$2

wine=${STEPWRIGHT_WINE64:-/usr/lib/wine/wine64}
check_full_root_tools
command -v script >/dev/null || missing "script is missing (package util-linux)"
[ -x "$wine" ] || missing "$wine is missing (package wine64)"
for program in "$stepwright" "$cfgmgr32" "$watcher" "$player"; do
    [ -f "$program" ] || fail "$program is missing (scripts/test-windows-vm builds it)"
done

cache=$(mkdir -p "$cache" && realpath "$cache")

# The prefix, made once: about 9 s here, against about 60 s inside the VM. winebus's settings:
# without a display its SDL bus would take the Joy-Con, while its udev bus passes the hidraw
# node through raw; with no udevd in the VM, the udev bus learns of a node that goes away
# through inotify on /dev instead of udevd's events.
prefix=$cache/wineprefix
winebus_settings=("Enable SDL" 0 "DisableUdevd" 1)
prepare_prefix() {
    local stamp i
    stamp="$("$wine" --version) ${winebus_settings[*]}"
    [ -f "$prefix/.stepwright-ready" ] && [ "$(cat "$prefix/.stepwright-ready")" = "$stamp" ] && return
    rm -rf "$prefix"
    (
        export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
        unset DISPLAY WAYLAND_DISPLAY
        "$wine" wineboot --init </dev/null >/dev/null 2>&1
        for ((i = 0; i < ${#winebus_settings[@]}; i += 2)); do
            "$wine" reg add 'HKLM\System\CurrentControlSet\Services\winebus' /v "${winebus_settings[i]}" \
                /t REG_DWORD /d "${winebus_settings[i + 1]}" /f </dev/null >/dev/null 2>&1
        done
        "$(dirname "$wine")/wineserver" -w
    ) || fail "cannot prepare the Wine prefix $prefix"
    for ((i = 0; i < ${#winebus_settings[@]}; i += 2)); do
        grep -q "\"${winebus_settings[i]}\"=dword:$(printf %08x "${winebus_settings[i + 1]}")" "$prefix/system.reg" ||
            fail "the Wine prefix did not take winebus's ${winebus_settings[i]}"
    done
    echo "$stamp" >"$prefix/.stepwright-ready"
}
exec 9>"$cache/wineprefix.lock"
flock 9
prepare_prefix
flock -u 9
exec 9>&-

# Not evdev: Wine reads the hidraw node alone.
full_root_modules=(hid uhid hid-generic)
boot_full_root "$cache" "$case_dir" "$out" "$here/vm_case.sh" \
    STEPWRIGHT_EXE="$(realpath "$stepwright")" CFGMGR32_DLL="$(realpath "$cfgmgr32")" \
    WATCHER_EXE="$(realpath "$watcher")" PLAYER="$(realpath "$player")" WINE="$wine" PREFIX="$prefix" ||
    fail "the VM sent no results back (see $out/console.log)"
