# What every case script of the full-root VM starts with, sourced by it in the chroot: the
# output directory, the run's and the case's settings, and three helpers.
set -u
out=/run/out
. "$out/run.env"
. "$CASE_DIR/case.env"

say() { echo "case: $(cut -d' ' -f1 /proc/uptime) s: $*"; }
# wait_for FILE TENTHS PID: true once FILE exists; false after TENTHS tenths of a second, or
# once the process PID has ended.
wait_for() {
    local waited=0
    while [ ! -e "$1" ]; do
        [ $waited -lt "$2" ] && kill -0 "$3" 2>/dev/null || return 1
        sleep 0.1
        waited=$((waited + 1))
    done
}

# udevd as on a desktop, with the devices already there added and settled. udevd and udevadm do
# nothing in a chroot unless told to.
start_udev() {
    export SYSTEMD_IGNORE_CHROOT=1
    /lib/systemd/systemd-udevd --daemon 2>"$out/udevd.err" || say "udevd did not start"
    udevadm trigger --action=add --type=subsystems
    udevadm trigger --action=add --type=devices
    udevadm settle --timeout=60 || say "udev did not settle"
    say "udev has settled"
}
