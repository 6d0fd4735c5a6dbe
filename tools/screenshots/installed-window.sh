#!/usr/bin/env bash
# Pictures of the installed Ambrel run by an ordinary user, for docs/: the
# packages are installed with apt-get (and purged afterwards), plcsim plays
# its demo network in a namespace, and /usr/bin/ambrel runs as nobody, either
# with the group powerline (it finds the network through the raw-frame
# helper) or without it (it says why it cannot). Run as root on a machine
# where the packages are not installed otherwise:
#   tools/screenshots/installed-window.sh DEB-FOLDER member|outside OUTPUT.png
set -euo pipefail
debs=$1; mode=$2; out=$(realpath -m "$3")
pc=shot-inst-pc; plc=shot-inst-plc; work=$(mktemp -d); chmod 755 "$work"
cleanup() {
    for pid in ${ambrel:-} ${sim:-} ${xvfb:-}; do kill "$pid" 2>/dev/null || true; done
    sleep 0.5
    ip netns del $pc 2>/dev/null || true
    ip netns del $plc 2>/dev/null || true
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq ambrel ambrel-simulators >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "$debs"/ambrel_*.deb "$debs"/ambrel-simulators_*.deb >/dev/null
ip netns add $pc
ip netns add $plc
ip link add inst0 netns $pc type veth peer name inst0p netns $plc
for ns in $pc $plc; do ip -n $ns link set lo up; done
ip -n $pc link set inst0 up
ip -n $plc link set inst0p up
ip netns exec $plc /usr/bin/plcsim --interface inst0p \
    --network /usr/share/doc/ambrel-simulators/examples/demo.net --log /dev/null >/dev/null &
sim=$!
ip netns exec $pc Xvfb :71 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1.5
mkdir -p "$work/home" "$work/run"
chown nobody:nogroup "$work/home" "$work/run"
chmod 700 "$work/run"
if [ "$mode" = member ]; then
    groups=--groups=$(getent group powerline | cut -d: -f3)
else
    groups=--clear-groups
fi
ip netns exec $pc setpriv --reuid=nobody --regid=nogroup "$groups" --inh-caps=-all \
    env -i HOME="$work/home" DISPLAY=:71 XDG_RUNTIME_DIR="$work/run" AMBREL_INTERFACES=inst0 \
    PATH=/usr/bin:/bin /usr/bin/ambrel >/dev/null 2>&1 &
ambrel=$!
sleep 6
ip netns exec $pc xwd -root -silent -display :71 | xwdtopnm 2>/dev/null | pnmtopng >"$out"
echo "wrote $out"
