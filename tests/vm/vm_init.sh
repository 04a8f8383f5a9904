#!/bin/busybox sh
# The test VM's init: loads the HID and input modules (with HID_NINTENDO=1 the kernel's Joy-Con
# driver too, and with RIGHT_GAMEPAD=1 beside it an observer of its right Joy-Con's gamepad),
# starts the key observer and the virtual Joy-Cons, runs stepwright in a fresh
# directory with the case's setting.cfg once the Joy-Con is ready (its hidraw node exists;
# with the driver, the driver's motion sensor device too, made last when it has set the
# Joy-Con up), presses a button on the Joy-Con after the run, and sends what the run left on
# the second serial port, base64 between marker lines. Everything it says itself goes to the
# console, the first serial port.

/bin/busybox --install -s /bin
export PATH=/bin
mount -t devtmpfs devtmpfs /dev
mount -t proc proc /proc
mount -t sysfs sysfs /sys
. /case/case.env

say() { echo "init: $*"; }

load() {
    while read -r module; do
        [ -n "$module" ] && { insmod "/modules/$module" || say "cannot load $module"; }
    done < "$1"
}

load /modules/base.list
[ "$UINPUT" = 1 ] && load /modules/uinput.list
[ "${HID_NINTENDO:-0}" = 1 ] && load /modules/nintendo.list
say "modules: $(cut -d' ' -f1 /proc/modules | tr '\n' ' ')"

mkdir -p /out /run/work
cp /case/setting.cfg /run/work/setting.cfg
if [ "$UINPUT" = 1 ]; then
    if [ -n "${SIGNALS:-}" ]; then
        stepwright-vm-observer "Stepwright virtual keyboard" /out/observer.trace /run/stepwright.pid "$SIGNALS" \
            2>/out/observer.err &
    else
        stepwright-vm-observer "Stepwright virtual keyboard" /out/observer.trace 2>/out/observer.err &
    fi
    observer=$!
fi
player_options=
if [ "${HID_NINTENDO:-0}" = 1 ]; then
    player_options=--driver
    # The driver's gamepad, as another program would see it.
    stepwright-vm-observer "Nintendo Switch Left Joy-Con" /out/gamepad.trace 2>/out/gamepad.err &
    gamepad=$!
    if [ "${RIGHT_GAMEPAD:-0}" = 1 ]; then
        stepwright-vm-observer "Nintendo Switch Right Joy-Con" /out/gamepad_right.trace 2>/out/gamepad_right.err &
        gamepad_right=$!
    fi
fi
stepwright-vm-player $player_options /case/scenario /out/player.trace /run/ready 2>/out/player.err &
player=$!

# stepwright enumerates the HID devices only once, at its start.
waited=0
while [ ! -e /run/ready ] && [ $waited -lt 300 ] && kill -0 $player 2>/dev/null; do
    sleep 0.1
    waited=$((waited + 1))
done
[ -e /run/ready ] || say "the virtual Joy-Con did not get ready"
say "hidraw: $(ls /sys/class/hidraw | tr '\n' ' ')"
say "drivers: $(ls /sys/bus/hid/drivers | tr '\n' ' ')"

cd /run/work
say "stepwright starts"
timeout "$TIME_LIMIT" stepwright-vm-job /run/stepwright.pid stepwright </dev/null >/out/stdout 2>/out/stderr
echo $? >/out/status
say "stepwright ended with status $(cat /out/status)"
cd /

# A button on the Joy-Con after the run: the driver's gamepad still gets it.
[ "${HID_NINTENDO:-0}" = 1 ] && kill -USR1 $player 2>/dev/null && sleep 0.4
# Whatever the observers have not written yet is a key event the kernel has already stamped.
sleep 0.3
kill $player $observer $gamepad $gamepad_right 2>/dev/null
wait
# With each line's level, "<4>" a warning and below it worse.
dmesg -r >/out/dmesg
[ -e /run/work/stepwright.log ] && cp /run/work/stepwright.log /out/stepwright.log

for file in /out/*; do
    echo "==== begin ${file#/out/}"
    base64 "$file"
    echo "==== end"
done >/dev/ttyS1
echo "==== done" >/dev/ttyS1
sync
poweroff -f
