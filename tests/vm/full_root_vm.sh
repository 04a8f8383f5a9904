# The full-root test VM, sourced by the scripts that boot one: Debian's installed kernel under
# qemu (TCG), whose busybox init (full_root_init.sh) mounts the host's root file system read-only
# over 9p and runs a case script in a chroot of it, with fresh /tmp, /run and /root and the
# case's output directory at /run/out. The programs run at the host's paths, with the host's
# libraries; the paths that the case is given are seen at their own paths even where they lie
# below /tmp, /run or /root (a checkout in /tmp). The caller defines fail MESSAGE (exit 1) and
# missing MESSAGE (exit 77).

full_root_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$full_root_here/kernel.sh"

# host_paths VALUE...: the host paths among the values, one a line, as the VM's init takes them
# to show below its fresh folders: a directory itself, a file by its directory, so that what
# lies beside it (the scripts that a case script sources) comes along; a file right below a
# top folder alone.
host_paths() {
    local value dir
    for value in "$@"; do
        [ "${value:0:1}" = / ] && [ -e "$value" ] || continue
        value=$(realpath "$value")
        dir=${value%/*}
        if [ -d "$value" ]; then echo "$value"
        elif [ "${dir%/*}" = "" ]; then echo "$value"
        else echo "$dir"
        fi
    done | sort -u
}

# The host's tools that a boot needs.
check_full_root_tools() {
    local tool busybox_bin
    for tool in qemu-system-x86_64 cpio xz busybox; do
        command -v "$tool" >/dev/null || missing "$tool is missing (packages: qemu-system-x86 cpio xz-utils busybox-static)"
    done
    busybox_bin=$(command -v busybox)
    file -L "$busybox_bin" 2>/dev/null | grep -q 'statically linked' ||
        ldd "$busybox_bin" 2>&1 | grep -q 'not a dynamic executable' || missing "$busybox_bin is not static (package busybox-static)"
}

# boot_full_root CACHE CASE OUT SCRIPT [NAME=VALUE...]: boots one VM for the case directory CASE
# (setting.cfg, scenario, case.env with TIME_LIMIT=seconds and HID_NINTENDO=1 for a case that
# lets a udevd in the chroot load the kernel's own Joy-Con driver). Its init loads the modules
# named in the array full_root_modules (and what they need) before the chroot; the chroot runs
# SCRIPT, which finds the case in /run/out/case and the NAME=VALUE pairs, and CASE_SCRIPT and
# CASE_DIR, in /run/out/run.env; SCRIPT's folder, tests/vm and each VALUE that is a host path
# are seen at their host paths. OUT receives what the script leaves in /run/out, console.log
# (the kernel's and the init's output) and qemu.log. True when the VM sent its results back.
boot_full_root() {
    local cache=$1 case_dir=$2 out=$3 script=$4 root pair time_limit hid_nintendo append qemu_status
    shift 4
    check_full_root_tools
    pick_kernel
    unpack_kernel "$cache"

    full_root_work=$(mktemp -d "${TMPDIR:-/tmp}/stepwright-full-root.XXXXXX")
    trap 'rm -rf "$full_root_work"' EXIT
    local work=$full_root_work
    root=$work/root
    mkdir -p "$root"/{bin,dev,proc,sys,modules,host}
    cp "$(command -v busybox)" "$root/bin/busybox"
    cp "$full_root_here/full_root_init.sh" "$root/init"
    chmod 755 "$root/init"
    add_modules "$root/modules" base.list virtio_pci 9pnet_virtio 9p overlay "${full_root_modules[@]}"
    (cd "$root" && find . | cpio -o -H newc --quiet) >"$work/initramfs.cpio"

    rm -rf "$out"
    mkdir -p "$out/case"
    out=$(realpath "$out")
    # The case goes in with the output directory: the VM's /tmp hides the host's.
    cp "$case_dir/setting.cfg" "$case_dir/scenario" "$case_dir/case.env" "$out/case/"
    {
        echo "CASE_SCRIPT='$(realpath "$script")'"
        echo "CASE_DIR=/run/out/case"
        for pair in "$@"; do echo "${pair%%=*}='${pair#*=}'"; done
    } >"$out/run.env"
    host_paths "$script" "$full_root_here" "${@#*=}" >"$out/host.paths"

    time_limit=$(. "$case_dir/case.env"; echo "$TIME_LIMIT")
    hid_nintendo=$(. "$case_dir/case.env"; echo "${HID_NINTENDO:-0}")
    append="console=ttyS0 panic=-1 quiet loglevel=4"
    # Not hid-nintendo, unless the case wants it: it would talk to the virtual Joy-Con itself,
    # once a udevd in the chroot loads the modules that a new device asks for.
    [ "$hid_nintendo" = 1 ] || append="$append modprobe.blacklist=hid_nintendo"
    set +e
    # The default CPU model has no SMAP: with SMAP, QEMU 7.2's TCG kills every Wine process at an
    # iretq. multidevs=remap keeps inode numbers apart across the host's file systems, without
    # which the chroot's /proc is unusable and Wine cannot load ntdll.so.
    timeout $((time_limit + 180)) qemu-system-x86_64 -accel tcg -m 2048 -smp 2 -nodefaults -no-reboot \
        -display none -monitor none \
        -kernel "$vmlinux" -initrd "$work/initramfs.cpio" \
        -append "$append" \
        -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
        -virtfs local,path="$out",mount_tag=out,security_model=none,multidevs=remap \
        -serial "file:$out/console.log" </dev/null >"$out/qemu.log" 2>&1
    qemu_status=$?
    set -e
    [ $qemu_status -eq 0 ] || echo "full-root VM: qemu ended with status $qemu_status" >&2
    [ -e "$out/.complete" ]
}
