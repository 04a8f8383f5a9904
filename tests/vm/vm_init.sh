#!/bin/busybox sh
# The test VM's init: loads the HID and input modules, starts the key observer and the virtual
# Joy-Con, runs stepwright in a fresh directory with the case's setting.cfg once the Joy-Con's
# hidraw node exists, and sends what the run left on the second serial port, base64 between
# marker lines. Everything it says itself goes to the console, the first serial port.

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
say "modules: $(cut -d' ' -f1 /proc/modules | tr '\n' ' ')"

mkdir -p /out /run/work
cp /case/setting.cfg /run/work/setting.cfg
if [ "$UINPUT" = 1 ]; then
    stepwright-vm-observer "Stepwright virtual keyboard" /out/observer.trace 2>/out/observer.err &
    observer=$!
fi
stepwright-vm-player /case/scenario /out/player.trace /run/ready 2>/out/player.err &
player=$!

# stepwright enumerates the HID devices only once, at its start.
waited=0
while [ ! -e /run/ready ] && [ $waited -lt 300 ] && kill -0 $player 2>/dev/null; do
    sleep 0.1
    waited=$((waited + 1))
done
[ -e /run/ready ] || say "the virtual Joy-Con did not get its hidraw node"
say "hidraw: $(ls /sys/class/hidraw | tr '\n' ' ')"

cd /run/work
say "stepwright starts"
timeout "$TIME_LIMIT" stepwright </dev/null >/out/stdout 2>/out/stderr
echo $? >/out/status
say "stepwright ended with status $(cat /out/status)"
cd /

# Whatever the observer has not written yet is a key event the kernel has already stamped.
sleep 0.3
kill $player $observer 2>/dev/null
wait
dmesg >/out/dmesg
[ -e /run/work/stepwright.log ] && cp /run/work/stepwright.log /out/stepwright.log

for file in /out/*; do
    echo "==== begin ${file#/out/}"
    base64 "$file"
    echo "==== end"
done >/dev/ttyS1
echo "==== done" >/dev/ttyS1
sync
poweroff -f
