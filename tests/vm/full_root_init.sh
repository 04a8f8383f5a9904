#!/bin/busybox sh
# The full-root VM's init: loads the modules, lays out a whole root file system (the host's, read
# only over 9p, with fresh /tmp, /run and /root, and the case's output directory at /run/out),
# shows the host's paths that the case reads (host.paths) at their own paths again where the
# fresh folders hide them, runs the case script that run.env names in a chroot of it, and
# powers off. What it says goes to the console.

/bin/busybox --install -s /bin
export PATH=/bin
mount -t devtmpfs devtmpfs /dev
mount -t proc proc /proc
mount -t sysfs sysfs /sys

say() { echo "init: $*"; }

while read -r module; do
    [ -n "$module" ] && { insmod "/modules/$module" || say "cannot load $module"; }
done </modules/base.list

new=/host
mount -t 9p -o trans=virtio,version=9p2000.L,ro,msize=524288,cache=loose hostroot $new || say "cannot mount the host's root"
# The host's root once more, where the fresh folders do not hide it.
mkdir -p /hostroot
mount -o bind $new /hostroot
fresh="tmp run root"
for dir in $fresh; do mount -t tmpfs -o mode=1777 tmpfs $new/$dir; done
chmod 700 $new/root
mount -t devtmpfs devtmpfs $new/dev
mkdir -p $new/dev/pts $new/dev/shm
mount -t devpts -o ptmxmode=0666 devpts $new/dev/pts
mount -t tmpfs tmpfs $new/dev/shm
mount -t proc proc $new/proc
mount -t sysfs sysfs $new/sys
mkdir -p $new/run/out
# Written through to the host at once (no cache): the VM is powered off without unmounting.
mount -t 9p -o trans=virtio,version=9p2000.L,msize=524288 out $new/run/out || say "cannot mount the output directory"

# A host path below a fresh folder (a source or build tree in /tmp, say), read only at its own
# path; the fresh folder itself stays the VM's.
while read -r path; do
    for dir in $fresh; do
        case "$path" in
        /$dir/?*)
            if [ -d "/hostroot$path" ]; then mkdir -p "$new$path"; else mkdir -p "$new${path%/*}" && touch "$new$path"; fi
            mount -o bind "/hostroot$path" "$new$path" || say "cannot show $path"
            ;;
        esac
    done
done <$new/run/out/host.paths

. $new/run/out/run.env
say "case starts"
chroot $new /bin/bash "$CASE_SCRIPT" || say "the case script ended with status $?"
say "case ended"
sync
poweroff -f
