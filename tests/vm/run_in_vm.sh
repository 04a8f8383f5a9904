#!/bin/bash
# Boots one case of the real-kernel tests: Debian's installed kernel under qemu (TCG) with an
# initramfs made here from busybox, the HID and input modules, stepwright with its shared
# libraries, the virtual Joy-Con player, the key observer, and the case.
#
#   run_in_vm.sh --stepwright BIN --player BIN --observer BIN --job BIN --init SCRIPT --cache DIR CASE OUT
#
# CASE holds setting.cfg, scenario and case.env (UINPUT=0|1, HID_NINTENDO=0|1, RIGHT_GAMEPAD=0|1,
# TIME_LIMIT=seconds, and SIGNALS, a plan of signals for the observer to send to stepwright, or
# empty). OUT receives what the VM sent back (stdout, stderr, status, stepwright.log, the traces,
# the programs' messages, dmesg) and console.log, the kernel's and the init's output. The kernel is the newest
# /boot/vmlinuz-* whose modules are installed, or STEPWRIGHT_VM_KERNEL (a vmlinuz path).
# Exit status 0 when the VM sent its results back; 77 when a part of the VM is missing here;
# otherwise 1. The reason goes to stderr.
set -euo pipefail

fail() { echo "run_in_vm: $*" >&2; exit 1; }
missing() { echo "run_in_vm: $*" >&2; exit 77; }
. "$(dirname "${BASH_SOURCE[0]}")/kernel.sh"

while [ $# -gt 2 ]; do
    case "$1" in
        --stepwright) stepwright=$2 ;;
        --player) player=$2 ;;
        --observer) observer=$2 ;;
        --job) job=$2 ;;
        --init) init=$2 ;;
        --cache) cache=$2 ;;
        *) fail "unknown option $1" ;;
    esac
    shift 2
done
[ $# -eq 2 ] || fail "usage: run_in_vm.sh --stepwright BIN --player BIN --observer BIN --job BIN --init SCRIPT --cache DIR CASE OUT"
case_dir=$1
out=$2

for tool in qemu-system-x86_64 cpio xz busybox ldd base64; do
    command -v "$tool" >/dev/null || missing "$tool is missing (packages: qemu-system-x86 cpio xz-utils busybox-static)"
done
busybox_bin=$(command -v busybox)
file -L "$busybox_bin" 2>/dev/null | grep -q 'statically linked' ||
    ldd "$busybox_bin" 2>&1 | grep -q 'not a dynamic executable' || missing "$busybox_bin is not static (package busybox-static)"

pick_kernel
unpack_kernel "$cache"

work=$(mktemp -d "${TMPDIR:-/tmp}/stepwright-vm.XXXXXX")
trap 'rm -rf "$work"' EXIT
root=$work/root
mkdir -p "$root"/{bin,dev,proc,sys,run,tmp,modules,case}

cp "$busybox_bin" "$root/bin/busybox"
cp "$init" "$root/init"
chmod 755 "$root/init"

# hid-nintendo only where the case asks for it: it binds to the virtual Joy-Con and talks to it.
add_modules "$root/modules" base.list hid uhid hid-generic evdev
add_modules "$root/modules" uinput.list uinput
add_modules "$root/modules" nintendo.list ff-memless hid-nintendo

# The programs and the shared libraries they load, at the paths the loader looks at.
add_program() {
    local program=$1 name=$2 library
    [ -x "$program" ] || fail "$program is missing"
    cp "$program" "$root/bin/$name"
    for library in $(ldd "$program" | grep -oE '/[^ ]+' | sort -u); do
        mkdir -p "$root$(dirname "$library")"
        cp -L "$library" "$root$library"
    done
}
add_program "$stepwright" stepwright
# The console texts go from Shift_JIS to UTF-8 through glibc's iconv, which loads its CP932
# module at run time: ldd does not name it.
libc_dir=$(realpath "$(dirname "$(ldd "$stepwright" | grep -oE '/[^ ]*/libc\.so\.[0-9]+')")")
gconv=$libc_dir/gconv
[ -f "$gconv/CP932.so" ] || fail "no $gconv/CP932.so"
mkdir -p "$root$gconv"
cp "$gconv/CP932.so" "$root$gconv/"
cp -r "$gconv"/gconv-modules* "$root$gconv/"
add_program "$player" stepwright-vm-player
add_program "$observer" stepwright-vm-observer
add_program "$job" stepwright-vm-job

cp "$case_dir/setting.cfg" "$case_dir/scenario" "$case_dir/case.env" "$root/case/"
(cd "$root" && find . | cpio -o -H newc --quiet) >"$work/initramfs.cpio"

rm -rf "$out"
mkdir -p "$out"
time_limit=$(. "$case_dir/case.env"; echo "$TIME_LIMIT")
set +e
timeout $((time_limit + 90)) qemu-system-x86_64 -accel tcg -m 512 -smp 1 -nodefaults -no-reboot \
    -display none -monitor none \
    -kernel "$vmlinux" -initrd "$work/initramfs.cpio" \
    -append "console=ttyS0 panic=-1 quiet loglevel=4" \
    -serial "file:$out/console.log" -serial "file:$work/results" </dev/null >"$out/qemu.log" 2>&1
qemu_status=$?
set -e
[ $qemu_status -eq 0 ] || echo "run_in_vm: qemu ended with status $qemu_status" >&2

# The files between the marker lines, base64 with the serial line's carriage returns.
tr -d '\r' <"$work/results" | awk -v out="$out" '
    /^==== begin / { name = substr($0, 12); file = out "/" name ".b64"; printf "" > file; next }
    /^==== end$/ { close(file); file = ""; next }
    /^==== done$/ { print "" > (out "/.complete"); next }
    file != "" { print >> file }'
for encoded in "$out"/*.b64; do
    [ -e "$encoded" ] || continue
    base64 -d "$encoded" >"${encoded%.b64}" && rm "$encoded"
done
[ -e "$out/.complete" ] || fail "the VM sent no results back (see $out/console.log)"
