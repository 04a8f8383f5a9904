#!/bin/bash
# One case of the desktop tests, in the full-root VM's chroot of the host's root: udevd as on a
# desktop, an X server on the dummy video driver that takes its input devices from udev through
# xf86-input-libinput, and the watchers of the three ways to the keyboard (evdev, libinput, the
# X server's XInput2); then the virtual Joy-Con and the shipped stepwright, run in a fresh
# directory with the case's setting.cfg. What the run left goes to /run/out; what the script
# says goes to the console.
. "$(dirname "$0")/../vm/full_root_case.sh"
keyboard="Stepwright virtual keyboard"

start_udev

# The display is :0 once the server writes its number.
Xorg :0 -config "$XORG_CONFIG" -noreset -nolisten tcp -logfile "$out/Xorg.log" -displayfd 3 \
    3>/run/x-display </dev/null >"$out/Xorg.out" 2>&1 &
xorg=$!
waited=0
while [ ! -s /run/x-display ] && [ $waited -lt 600 ] && kill -0 $xorg 2>/dev/null; do
    sleep 0.1
    waited=$((waited + 1))
done
[ -s /run/x-display ] || say "the X server did not start"
export DISPLAY=:$(head -1 /run/x-display)
say "the X server is $DISPLAY"

"$XI2_WATCHER" "$out/xi2.trace" /run/xi2-ready 2>"$out/xi2.err" &
xi2=$!
"$LIBINPUT_WATCHER" "$keyboard" "$out/libinput.trace" /run/libinput-ready 2>"$out/libinput.err" &
libinput=$!
"$OBSERVER" "$keyboard" "$out/observer.trace" 2>"$out/observer.err" &
observer=$!
wait_for /run/xi2-ready 300 $xi2 || say "the XI2 watcher did not start"
wait_for /run/libinput-ready 300 $libinput || say "the libinput watcher did not start"

# stepwright enumerates the HID devices only once, at its start. With HID_NINTENDO=1 udevd loads
# the kernel's Joy-Con driver for the virtual Joy-Con, as on a desktop, and the player waits for
# the driver's set-up too.
player_options=()
[ "${HID_NINTENDO:-0}" = 1 ] && player_options=(--driver)
"$PLAYER" "${player_options[@]}" "$CASE_DIR/scenario" "$out/player.trace" /run/joycon-ready 2>"$out/player.err" &
player=$!
wait_for /run/joycon-ready 300 $player || say "the virtual Joy-Con did not get its hidraw node"
say "hidraw: $(ls /sys/class/hidraw | tr '\n' ' ')"

mkdir -p /tmp/run
cp "$CASE_DIR/setting.cfg" /tmp/run/setting.cfg
cd /tmp/run
say "stepwright starts"
timeout "$TIME_LIMIT" "$STEPWRIGHT" </dev/null >"$out/stdout" 2>"$out/stderr"
echo $? >"$out/status"
say "stepwright ended with status $(cat "$out/status")"
cd /

# What the watchers have not written yet has already happened.
sleep 0.5
kill $player $observer $libinput $xi2 $xorg 2>/dev/null
wait
udevadm control --exit
say "modules: $(cut -d' ' -f1 /proc/modules | tr '\n' ' ')"
dmesg >"$out/dmesg"
[ -e /tmp/run/stepwright.log ] && cp /tmp/run/stepwright.log "$out/stepwright.log"
say "done"
touch "$out/.complete"
