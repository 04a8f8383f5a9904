# The VM tests' kernel and modules, sourced by the scripts that boot a test VM. The caller
# defines fail MESSAGE (exit 1) and missing MESSAGE (exit 77: a part of the VM is missing here).

# The kernel: STEPWRIGHT_VM_KERNEL (a vmlinuz path), else the newest /boot/vmlinuz-* whose
# modules are installed. Sets kernel_image, kernel_version and modules_dir.
pick_kernel() {
    kernel_image=${STEPWRIGHT_VM_KERNEL:-}
    if [ -z "$kernel_image" ]; then
        local image version
        for image in $(ls /boot/vmlinuz-* 2>/dev/null | sort -V -r); do
            version=${image#/boot/vmlinuz-}
            if [ -f "/lib/modules/$version/modules.dep" ]; then kernel_image=$image; break; fi
        done
    fi
    [ -n "$kernel_image" ] && [ -r "$kernel_image" ] || missing "no readable /boot/vmlinuz-* with its modules (package linux-image-amd64)"
    kernel_version=${kernel_image##*/vmlinuz-}
    modules_dir=/lib/modules/$kernel_version
    [ -f "$modules_dir/modules.dep" ] || missing "no $modules_dir/modules.dep"
}

# The bzImage unpacks itself slowly under TCG; its xz-packed vmlinux, unpacked once into the
# cache directory and booted through its PVH entry, saves several seconds a boot. Sets vmlinux.
unpack_kernel() {
    local cache=$1 offset
    mkdir -p "$cache"
    vmlinux=$cache/vmlinux-$kernel_version
    if [ ! -s "$vmlinux" ] || [ "$vmlinux" -ot "$kernel_image" ]; then
        offset=$(LC_ALL=C grep -obUaP '\xfd7zXZ\x00' "$kernel_image" | head -1 | cut -d: -f1)
        [ -n "$offset" ] || fail "$kernel_image holds no xz-packed kernel"
        # xz stops with an error at the padding behind the packed kernel; the kernel is whole.
        tail -c +$((offset + 1)) "$kernel_image" | xz -dc >"$vmlinux.$$" 2>/dev/null || true
        head -c 4 "$vmlinux.$$" | grep -q 'ELF' || fail "cannot unpack $kernel_image"
        mv "$vmlinux.$$" "$vmlinux"
    fi
}

# A module and what it needs, in the order of loading: modules.dep names the needed ones after
# the module, the most basic last.
module_paths() {
    local name line path deps dep
    for name in "$@"; do
        line=$(grep -E "(^|/)${name}\.ko(\.xz|\.zst|\.gz)?:" "$modules_dir/modules.dep" | head -1) ||
            fail "module $name is not in $modules_dir/modules.dep"
        path=${line%%:*}
        deps=${line#*:}
        for dep in $(echo $deps | tr ' ' '\n' | tac); do echo "$dep"; done
        echo "$path"
    done
}

# add_modules DIR LIST NAME...: unpacks the modules and what they need into DIR and appends
# their file names, in the order of loading, to DIR/LIST, leaving out those of DIR/base.list.
add_modules() {
    local dir=$1 list=$2 paths path file
    shift 2
    : >"$dir/$list"
    paths=$(module_paths "$@" | awk '!seen[$0]++')
    for path in $paths; do
        file=$(basename "$path")
        case "$file" in
            *.ko.xz) xz -dc "$modules_dir/$path" >"$dir/${file%.xz}"; file=${file%.xz} ;;
            *.ko.zst) zstd -qdc "$modules_dir/$path" >"$dir/${file%.zst}"; file=${file%.zst} ;;
            *.ko.gz) gzip -dc "$modules_dir/$path" >"$dir/${file%.gz}"; file=${file%.gz} ;;
            *) cp "$modules_dir/$path" "$dir/$file" ;;
        esac
        grep -qx "$file" "$dir/base.list" 2>/dev/null || echo "$file" >>"$dir/$list"
    done
}
