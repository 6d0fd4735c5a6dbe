#!/usr/bin/env bash
# How long "ambrel-cli scan" takes on a machine with one wired adapter and
# 20 virtual interfaces (as Docker or virtual machines leave behind), with
# every capture device tried and with only the usable one. Run as root from
# the build tree's parent:  bench/scan_interfaces.sh [BUILD-DIR]
# Everything happens in private network namespaces joined by veth pairs.
set -euo pipefail
build=$(realpath "${1:-build}")
pc=ambrel-bench-pc
plc=ambrel-bench-plc
cleanup() {
    [ -n "${sim:-}" ] && kill "$sim" 2>/dev/null && wait "$sim" 2>/dev/null
    ip netns del "$pc" 2>/dev/null || true
    ip netns del "$plc" 2>/dev/null || true
    rm -f "${net:-}"
}
trap cleanup EXIT
cleanup
ip netns add "$pc"
ip netns add "$plc"
ip -n "$pc" link set lo up
# Twenty virtual interfaces first, in the capture library's order, then the
# adapter with the powerline network behind it.
names=()
for i in $(seq 1 20); do
    ip -n "$pc" link add "veth$i" type veth peer name "vpeer$i"
    ip -n "$pc" link set "veth$i" up
    ip -n "$pc" link set "vpeer$i" up
    names+=("veth$i")
done
ip link add wired0 netns "$pc" type veth peer name plc0 netns "$plc"
ip -n "$pc" link set wired0 up
ip -n "$plc" link set plc0 up
net=$(mktemp)
printf 'local 02:00:00:00:55:01\nstation 02:00:00:00:55:02\n    rate 120\n' >"$net"
ip netns exec "$plc" "$build"/bin/plcsim --interface plc0 --network "$net" >/dev/null &
sim=$!
sleep 0.5

run() {  # LABEL INTERFACES
    local start end status
    start=$(date +%s.%N)
    status=0
    ip netns exec "$pc" env AMBREL_INTERFACES="$2" "$build"/bin/ambrel-cli scan >/dev/null 2>&1 ||
        status=$?
    end=$(date +%s.%N)
    printf '%-52s %6.3f s  exit %d\n' "$1" "$(echo "$end - $start" | bc)" "$status"
}
all=$(IFS=,; echo "${names[*]},wired0")
# The veth ends stand for the machine's virtual interfaces; "wired0" stands
# for the one backed by hardware, which the rule keeps (named here, since a
# namespace has no hardware).
for round in 1 2 3; do
    run "every capture device (21, adapter last) [$round]" "$all"
    run "usable adapters only (1) [$round]" "wired0"
done
