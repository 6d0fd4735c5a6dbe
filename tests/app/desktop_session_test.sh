#!/usr/bin/env bash
# Ambrel on a real X server (Xvfb) with a window manager (openbox), with and
# without a notification area (trayer), against plcsim's demo network on a
# veth pair between two network namespaces of its own. What the user typed
# must survive every end of the program: a termination signal, the close
# button without a notification area, and the tray menu's Exit; the icon
# must reach a notification area that appears after the start.
#   desktop_session_test.sh BIN-DIR SOURCE-DIR
# Needs root; skips (77) without root or without the X tools.
set -euo pipefail
bin=$1
source_dir=$2
skip() { echo "SKIP: $*"; exit 77; }
fail() {
    echo "desktop session test: $*" >&2
    if [ -s "${work:-}/ambrel.log" ]; then
        echo "-- what Ambrel printed:" >&2
        tail -n 40 "$work/ambrel.log" >&2
    fi
    exit 1
}

[ "$(id -u)" = 0 ] || skip "needs root for the network namespaces"
for tool in Xvfb openbox trayer xdotool xwininfo; do
    command -v $tool >/dev/null || skip "$tool is missing (scripts/deps installs it)"
done

pc=ambrel-desk-pc; plc=ambrel-desk-plc
# A display number no other X server holds.
for n in $(seq $((70 + $$ % 20)) 120); do
    [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ] || break
done
display=:$n
work=$(mktemp -d); runtime=$(mktemp -d); chmod 700 "$runtime"
home="$work/home"; mkdir -p "$home"
remove_namespaces() {
    ip netns del $pc 2>/dev/null || true
    ip netns del $plc 2>/dev/null || true
}
cleanup() {
    for pid in ${ambrel:-} ${tray:-} ${wm:-} ${sim:-} ${xvfb:-}; do kill "$pid" 2>/dev/null || true; done
    sleep 0.3
    remove_namespaces

    rm -rf "$work" "$runtime"
}
trap cleanup EXIT
remove_namespaces

ip netns add $pc
ip netns add $plc
ip link add desk0 netns $pc type veth peer name desk0p netns $plc
for ns in $pc $plc; do ip -n $ns link set lo up; done
ip -n $pc link set desk0 up
ip -n $plc link set desk0p up
ip netns exec $plc "$bin/plcsim" --interface desk0p \
    --network "$source_dir/tools/plcsim/examples/demo.net" --log /dev/null >/dev/null &
sim=$!

in_pc() { ip netns exec $pc env DISPLAY=$display XDG_RUNTIME_DIR="$runtime" "$@"; }
ip netns exec $pc Xvfb $display -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
# The X server may take a while to start on a busy machine; the program
# would abort on a display that is not there yet.
for _ in $(seq 300); do in_pc xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
in_pc xdotool getdisplaygeometry >/dev/null 2>&1 || fail "Xvfb did not start on $display"
in_pc openbox >/dev/null 2>&1 &
wm=$!

title="Ambrel Powerline Manager"
{
    printf '[GLOBAL]\nnotAskAgain=1\nisClosed=0\nlangSwitch=1\nlangId=1033\n'
    printf 'deviceNum=1\nNetWorkName=\n'
    printf '[Device0]\nName=Living room\nPSW=\nMAC=00B052100002\nOK=0\n'
} >"$home/config.ini"

# Waits up to $1 tenths of a second for the command that follows to succeed.
wait_for() {
    local tenths=$1; shift
    for _ in $(seq "$tenths"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
    return 1
}
visible_window() { in_pc xdotool search --onlyvisible --name "^$title\$" | head -1; }
window_shown() { [ -n "$(visible_window)" ]; }
window_gone() { ! window_shown; }
ended() { ! kill -0 "$ambrel" 2>/dev/null; }
# The icon: a window of the program's class embedded in the tray.
icon_window() {
    in_pc xwininfo -root -tree | grep '"ambrel": ("ambrel" "ambrel")' | awk '{print $1}' | head -1
}
tray_icon() { [ -n "$(icon_window)" ]; }

start_ambrel() {
    (cd "$home" && exec ip netns exec $pc env DISPLAY=$display QT_QPA_PLATFORM=xcb AMBREL_INTERFACES=desk0 \
        XDG_RUNTIME_DIR="$runtime" "$bin/ambrel" >>"$work/ambrel.log" 2>&1) &
    ambrel=$!
    wait_for 150 window_shown || fail "the window did not open"
    # The start-up scan is done and the Network page shows its rows.
    sleep 1
}
# Clicks at (x, y) of the main window.
click_at() {
    local window; window=$(visible_window)
    in_pc xdotool mousemove --window "$window" "$1" "$2" sleep 0.2 click 1
}
# Renames the device on row $1 (0, 1, ...) through its edit button to $2.
rename_row() {
    local window; window=$(visible_window)
    local y=$((174 + 40 * $1))
    # The row's edit button shows while the pointer is over the row.
    in_pc xdotool mousemove --window "$window" 300 $y sleep 0.3 mousemove --window "$window" 580 $y \
        sleep 0.3 click 1
        sleep 0.8
    in_pc xdotool key --clearmodifiers ctrl+a type --delay 20 "$2"
    in_pc xdotool key Return
    sleep 0.5
}
name_saved() { grep -q "^Name=$1\r\?\$" "$home/config.ini"; }
end_with() {
    kill -"$1" "$ambrel"
    wait_for 100 ended || fail "SIG$1 did not end the program"
    wait "$ambrel" 2>/dev/null || true
}

started=$SECONDS
# 1. A termination signal saves what was typed; the next start has it.
start_ambrel
rename_row 0 Attic
name_saved Attic && fail "saved before the end"
end_with TERM
name_saved Attic || { cat "$home/config.ini"; fail "the name typed was lost at SIGTERM"; }
echo "SIGTERM: saved"

# 2. Without a notification area the close button ends the program, saving
#    the name typed now and keeping the one of the last run.
start_ambrel
rename_row 1 Cellar
click_at 616 24
wait_for 100 ended || fail "the close button did not end the program without a tray"
name_saved Cellar || fail "the close button ended without saving"
name_saved Attic || fail "the name of the last run was lost"
echo "close button without a tray: ended and saved, the last run's name kept"

# 3. A notification area that appears after the start gets the icon.
start_ambrel
tray_icon && fail "an icon without a notification area"
in_pc trayer --edge bottom --align right --widthtype request --height 24 >/dev/null 2>&1 &
tray=$!
wait_for 80 tray_icon || fail "the icon did not reach the notification area that appeared"
echo "tray appearing later: icon added"

# 4. With the tray: the close button hides, a left click on the icon shows,
#    the menu's Exit saves.
rename_row 0 Garage
click_at 616 24
wait_for 30 window_gone || fail "the close button did not hide the window to the tray"
ended && fail "the close button ended the program although a tray is there"
icon=$(icon_window)
in_pc xdotool mousemove --window "$icon" 8 8 sleep 0.2 click 1
wait_for 30 window_shown || fail "a left click on the icon did not show the window"
in_pc xdotool mousemove --window "$icon" 8 8 sleep 0.2 click 3
sleep 0.5
# The menu: show, About, Exit; Exit is the last item.

in_pc xdotool key Up Return
wait_for 100 ended || fail "the tray menu's Exit did not end the program"
name_saved Garage && name_saved Cellar || fail "the tray menu's Exit did not save"
echo "tray: icon, left click shows, Exit saves"
echo "desktop session test passed in $((SECONDS - started)) s"
