#!/bin/bash
# One case of the gamepad tests, in the full-root VM's chroot of the host's root: udevd as on a
# desktop, SDL2's game controller watcher, the virtual Joy-Con of tests/vm and the shipped
# stepwright with gamepadMode 1, run in a fresh directory with the case's setting.cfg. Once the
# virtual gamepad is there its udev properties are written down; with END_SIGNAL in case.env
# the signal goes to stepwright once SDL has seen the stick all the way forward. What the run
# left goes to /run/out; what the script says goes to the console.
. "$(dirname "$0")/../vm/full_root_case.sh"
gamepad="Stepwright virtual gamepad"

start_udev

"$SDL_WATCHER" "$gamepad" "$out/sdl.trace" /run/sdl-ready /run/stick-pushed 2>"$out/sdl.err" &
sdl=$!
wait_for /run/sdl-ready 300 $sdl || say "the SDL watcher did not start"

"$PLAYER" "$CASE_DIR/scenario" "$out/player.trace" /run/joycon-ready 2>"$out/player.err" &
player=$!
wait_for /run/joycon-ready 300 $player || say "the virtual Joy-Con did not get its hidraw node"

# The udev properties of the gamepad's event device, once udev has taken it in.
properties() {
    local waited dev
    for waited in $(seq 600); do
        for dev in /sys/class/input/event*; do
            [ "$(cat "$dev/device/name" 2>/dev/null)" = "$gamepad" ] || continue
            udevadm settle --timeout=30
            udevadm info --query=property --path="$dev" >"$out/udev.properties"
            return
        done
        sleep 0.1
    done
    say "no $gamepad appeared"
}

mkdir -p /tmp/run
cp "$CASE_DIR/setting.cfg" /tmp/run/setting.cfg
cd /tmp/run
say "stepwright starts"
# timeout hands a SIGTERM on to stepwright and then ends as it did.
timeout "$TIME_LIMIT" "$STEPWRIGHT" </dev/null >"$out/stdout" 2>"$out/stderr" &
stepwright=$!
properties
if [ -n "${END_SIGNAL:-}" ]; then
    wait_for /run/stick-pushed 600 $stepwright && say "SIG$END_SIGNAL" && kill -"$END_SIGNAL" $stepwright
fi
wait $stepwright
echo $? >"$out/status"
say "stepwright ended with status $(cat "$out/status")"
cd /

# What the watcher has not written yet has already happened.
sleep 1
kill $player $sdl 2>/dev/null
wait
udevadm control --exit
dmesg >"$out/dmesg"
[ -e /tmp/run/stepwright.log ] && cp /tmp/run/stepwright.log "$out/stepwright.log"
say "done"
touch "$out/.complete"
