#!/bin/bash
# Boots one case of the Windows VM tests: Debian's installed kernel under qemu (TCG), whose
# busybox init mounts the host's root file system read-only over 9p and runs the case in a
# chroot of it (vm_case.sh): the virtual Joy-Con of tests/vm through uhid, and stepwright.exe
# under Wine, whose HID class reaches the Joy-Con's hidraw node through winebus.
#
#   run_windows_vm.sh --stepwright EXE --cfgmgr32 DLL --watcher EXE --player BIN --cache DIR CASE OUT
#
# CASE holds setting.cfg, scenario and case.env (TIME_LIMIT=seconds). OUT receives what the
# run left (stdout, stderr, status, stepwright.log, the player's and the key watcher's traces,
# the programs' messages, dmesg) and console.log, the kernel's and the init's output. The Wine
# prefix is made once in the cache directory, with winebus's SDL bus off so that its udev bus
# passes the hidraw node through, and laid into the VM as the read-only lower layer of an
# overlay. Exit status 0 when the VM sent its results back; 77 when a part of the VM is
# missing here; otherwise 1. The reason goes to stderr.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
fail() { echo "run_windows_vm: $*" >&2; exit 1; }
missing() { echo "run_windows_vm: $*" >&2; exit 77; }
. "$here/../vm/kernel.sh"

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
for tool in qemu-system-x86_64 cpio xz busybox script; do
    command -v "$tool" >/dev/null || missing "$tool is missing (packages: qemu-system-x86 cpio xz-utils busybox-static util-linux)"
done
[ -x "$wine" ] || missing "$wine is missing (package wine64)"
busybox_bin=$(command -v busybox)
file -L "$busybox_bin" 2>/dev/null | grep -q 'statically linked' ||
    ldd "$busybox_bin" 2>&1 | grep -q 'not a dynamic executable' || missing "$busybox_bin is not static (package busybox-static)"
for program in "$stepwright" "$cfgmgr32" "$watcher" "$player"; do
    [ -f "$program" ] || missing "$program is missing (scripts/test-windows-vm builds it)"
done

cache=$(mkdir -p "$cache" && realpath "$cache")
pick_kernel
unpack_kernel "$cache"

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

work=$(mktemp -d "${TMPDIR:-/tmp}/stepwright-windows-vm.XXXXXX")
trap 'rm -rf "$work"' EXIT
root=$work/root
mkdir -p "$root"/{bin,dev,proc,sys,modules,host}
cp "$busybox_bin" "$root/bin/busybox"
cp "$here/vm_init.sh" "$root/init"
chmod 755 "$root/init"
# Not hid-nintendo: it would talk to the virtual Joy-Con itself.
add_modules "$root/modules" base.list virtio_pci 9pnet_virtio 9p overlay hid uhid hid-generic
(cd "$root" && find . | cpio -o -H newc --quiet) >"$work/initramfs.cpio"

rm -rf "$out"
mkdir -p "$out"
out=$(realpath "$out")
# The case goes in with the output directory: the VM's /tmp hides the host's.
mkdir -p "$out/case"
cp "$case_dir/setting.cfg" "$case_dir/scenario" "$case_dir/case.env" "$out/case/"
# What vm_case.sh needs, at the host's paths, which the chroot shares.
cat >"$out/run.env" <<ENV
CASE_SCRIPT='$here/vm_case.sh'
CASE_DIR=/run/out/case
STEPWRIGHT_EXE='$(realpath "$stepwright")'
CFGMGR32_DLL='$(realpath "$cfgmgr32")'
WATCHER_EXE='$(realpath "$watcher")'
PLAYER='$(realpath "$player")'
WINE='$wine'
PREFIX='$(realpath "$prefix")'
ENV

time_limit=$(. "$case_dir/case.env"; echo "$TIME_LIMIT")
set +e
# The default CPU model has no SMAP: with SMAP, QEMU 7.2's TCG kills every Wine process at an
# iretq. multidevs=remap keeps inode numbers apart across the host's file systems, without
# which the chroot's /proc is unusable and Wine cannot load ntdll.so.
timeout $((time_limit + 180)) qemu-system-x86_64 -accel tcg -m 2048 -smp 2 -nodefaults -no-reboot \
    -display none -monitor none \
    -kernel "$vmlinux" -initrd "$work/initramfs.cpio" \
    -append "console=ttyS0 panic=-1 quiet loglevel=4" \
    -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
    -virtfs local,path="$out",mount_tag=out,security_model=none,multidevs=remap \
    -serial "file:$out/console.log" </dev/null >"$out/qemu.log" 2>&1
qemu_status=$?
set -e
[ $qemu_status -eq 0 ] || echo "run_windows_vm: qemu ended with status $qemu_status" >&2
[ -e "$out/.complete" ] || fail "the VM sent no results back (see $out/console.log)"
