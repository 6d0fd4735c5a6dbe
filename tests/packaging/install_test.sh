#!/usr/bin/env bash
# Installs the built packages on this machine with apt-get, as a user would,
# checks what postinst set up (the group, the helper's owner, mode and
# capability, no capability anywhere else), uses the installed programs (a
# member of the group scans plcsim in a namespace without root; a user outside
# it is told why), then purges both packages and checks that nothing of them
# is left and that no other package was touched. Needs root; skipped where
# the packages are already installed, so as not to replace a real install.
set -euo pipefail
build=$1
work=$(mktemp -d)
pc=ambrel-inst-pc; plc=ambrel-inst-plc
cleanup() {
    [ -n "${sim:-}" ] && kill "$sim" 2>/dev/null
    ip netns del $pc 2>/dev/null || true
    ip netns del $plc 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "install test: $*" >&2; exit 1; }
skip() { echo "install test skipped: $*"; exit 77; }

[ "$(id -u)" -eq 0 ] || skip "not root"
command -v apt-get >/dev/null || skip "no apt-get"
if dpkg-query -W -f='${Status}' ambrel 2>/dev/null | grep -q 'install ok installed'; then
    skip "ambrel is installed on this machine already"
fi
getent group powerline >/dev/null && skip "a group powerline exists already"

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack failed"; }
main_deb=$(ls "$work"/out/ambrel_*.deb)
sim_deb=$(ls "$work"/out/ambrel-simulators_*.deb)
helper=/usr/lib/ambrel/ambrel-frames

packages_now() { dpkg-query -W -f='${db:Status-Abbrev} ${Package} ${Version}\n' | grep '^ii' | sort; }
packages_now >"$work/before"

export DEBIAN_FRONTEND=noninteractive
apt-get install -y -q --no-install-recommends "$main_deb" "$sim_deb" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "apt-get install failed"; }
grep -q 'join the group powerline' "$work/install.log" || fail "postinst does not say which group to join"
dpkg -L ambrel ambrel-simulators | sort -u >"$work/files"

# What postinst set up.
getent group powerline >/dev/null || fail "postinst made no group powerline"
[ "$(stat -c '%U:%G %a' $helper)" = "root:powerline 750" ] ||
    fail "helper is $(stat -c '%U:%G %a' $helper)"
getcap $helper | grep -q 'cap_net_raw=ep' || fail "the helper has no capability: $(getcap $helper)"
with_caps=$(grep -v '/$' "$work/files" | while read -r f; do
    if [ -f "$f" ]; then getcap "$f"; fi; done)
[ "$(echo "$with_caps" | grep -c .)" -eq 1 ] || fail "capabilities beyond the helper: $with_caps"
echo "installed: $helper root:powerline 0750 cap_net_raw; no other file has a capability"

# The installed programs.
key=$(/usr/bin/ambrel-cli key network HomePlugAV)
[ "$key" = "50D3E4933F855B7040784DF815AA8DB7" ] || fail "ambrel-cli printed $key"
/usr/bin/corvix --help | grep -q -- '--list' || fail "corvix --help"
/usr/bin/plcsim --help | grep -q -- '--network' || fail "plcsim --help"
/usr/bin/AmbrelUninstall --help | grep -q -- '--wait' || fail "AmbrelUninstall --help"
man -l /usr/share/man/man1/ambrel-cli.1.gz >/dev/null 2>&1 || [ ! -x /usr/bin/man ] ||
    fail "man cannot show ambrel-cli(1)"

# A member of the group scans without root; a user outside it is told why.
ip netns add $pc
ip netns add $plc
ip link add inst0 netns $pc type veth peer name inst0p netns $plc
for ns in $pc $plc; do ip -n $ns link set lo up; done
ip -n $pc link set inst0 up
ip -n $plc link set inst0p up
ip netns exec $plc /usr/bin/plcsim --interface inst0p \
    --network /usr/share/doc/ambrel-simulators/examples/demo.net --log /dev/null &
sim=$!
sleep 0.5
as_member=(setpriv --reuid=nobody --regid=nogroup --groups="$(getent group powerline | cut -d: -f3)"
           --inh-caps=-all)
(cd "$work" && ip netns exec $pc "${as_member[@]}" /usr/bin/ambrel-cli scan --interface inst0) \
    >"$work/scan" 2>&1 || { cat "$work/scan"; fail "a member of powerline could not scan"; }
grep -qi '00:B0:52' "$work/scan" || { cat "$work/scan"; fail "the scan found no device"; }
echo "a member of powerline scans plcsim without root"
status=0
(cd "$work" && ip netns exec $pc setpriv --reuid=nobody --regid=nogroup --clear-groups \
    --inh-caps=-all /usr/bin/ambrel-cli scan --interface inst0) >"$work/refused" 2>&1 || status=$?
[ $status -eq 77 ] || { cat "$work/refused"; fail "outside the group: exit $status, not 77"; }
grep -q 'which only members of the group powerline may run' "$work/refused" ||
    { cat "$work/refused"; fail "outside the group: no reason given"; }
echo "a user outside powerline is told why (exit 77)"
kill $sim; wait $sim 2>/dev/null || true; sim=

# Removal and purge leave nothing behind and touch no other package.
apt-get purge -y -q ambrel ambrel-simulators >"$work/purge.log" 2>&1 ||
    { cat "$work/purge.log"; fail "apt-get purge failed"; }
left=$(grep -v '/$' "$work/files" | while read -r f; do
    if [ -e "$f" ] && [ ! -d "$f" ]; then echo "$f"; fi; done)
[ -z "$left" ] || fail "left after purge: $left"
for dir in /usr/lib/ambrel /usr/share/ambrel /usr/share/doc/ambrel /usr/share/doc/ambrel-simulators; do
    [ ! -e "$dir" ] || fail "$dir is left after purge"
done
getent group powerline >/dev/null && fail "the group powerline is left after purge"
dpkg-statoverride --list $helper >/dev/null 2>&1 && fail "the helper's statoverride is left"
packages_now >"$work/after"
# Every package installed before is still there in the same version (apt
# may have added a dependency the machine lacked; it stays, as with any
# package).
comm -23 "$work/before" "$work/after" >"$work/changed"
[ ! -s "$work/changed" ] || { cat "$work/changed"; fail "other packages changed"; }
echo "purged: no file, group or override left; the other packages as before"
echo "install test passed"
