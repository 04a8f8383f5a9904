#!/bin/bash
# One case of the Windows VM tests, in the full-root VM's chroot of the host's root: makes
# the virtual Joy-Con, starts the Wine session with the key watcher, which waits until Wine's
# HID class lists the Joy-Con, runs stepwright.exe in a fresh directory with the case's
# setting.cfg, and leaves what the run left in /run/out. What it says goes to the console.
. "$(dirname "$0")/../vm/full_root_case.sh"

# wait_end PID TENTHS: until the process PID has ended, for at most TENTHS tenths of a second.
wait_end() {
    local waited=0
    while kill -0 "$1" 2>/dev/null && [ $waited -lt "$2" ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
}

# The prepared prefix, read only, under a layer of this run's own.
mkdir -p /tmp/prefix-upper /tmp/prefix-work /root/prefix
mount -t overlay overlay -o "lowerdir=$PREFIX,upperdir=/tmp/prefix-upper,workdir=/tmp/prefix-work" /root/prefix ||
    say "cannot lay out the Wine prefix"

# stepwright.exe with the test-only cfgmgr32.dll beside it, where Wine looks for a native DLL.
mkdir -p /tmp/windows/run
cp "$STEPWRIGHT_EXE" /tmp/windows/stepwright.exe
cp "$CFGMGR32_DLL" /tmp/windows/cfgmgr32.dll
cp "$CASE_DIR/setting.cfg" /tmp/windows/run/setting.cfg

# Wine's udev bus finds only the hidraw nodes present when it starts: the Joy-Con comes first.
"$PLAYER" "$CASE_DIR/scenario" "$out/player.trace" /run/joycon-ready 2>"$out/player.err" &
player=$!
wait_for /run/joycon-ready 300 $player || say "the virtual Joy-Con did not get its hidraw node"
say "hidraw: $(ls /sys/class/hidraw | tr '\n' ' ')"

export HOME=/root WINEPREFIX=/root/prefix WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY
"$WINE" "$WATCHER_EXE" 'Z:\run\out\watcher.trace' 'Z:\run\watcher-ready' 'Z:\run\watcher-stop' \
    </dev/null >"$out/watcher.out" 2>"$out/watcher.err" &
watcher=$!
wait_for /run/watcher-ready 1200 $watcher || say "Wine's HID class did not list the Joy-Con"
say "Wine lists the Joy-Con"

# The program gets a console, on a pseudo-terminal, as from a console window; its standard
# output and error bypass it (fds 3 and 4).
cd /tmp/windows/run
say "stepwright.exe starts"
WINEDLLOVERRIDES=cfgmgr32=n timeout "$TIME_LIMIT" \
    script -qec "'$WINE' /tmp/windows/stepwright.exe >&3 2>&4" /dev/null </dev/null 3>"$out/stdout" 4>"$out/stderr" >/dev/null
echo $? >"$out/status"
say "stepwright.exe ended with status $(cat "$out/status")"
cd /

# A key change that the watcher has not polled yet has already happened.
sleep 0.3
touch /run/watcher-stop
wait_end $watcher 100
kill $player 2>/dev/null
"$(dirname "$WINE")/wineserver" -k 2>/dev/null
wait
dmesg >"$out/dmesg"
[ -e /tmp/windows/run/stepwright.log ] && cp /tmp/windows/run/stepwright.log "$out/stepwright.log"
say "done"
touch "$out/.complete"
