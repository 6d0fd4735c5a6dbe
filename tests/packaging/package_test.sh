#!/usr/bin/env bash
# Builds the two Debian packages from the build tree, checks their file
# lists, control data and dependencies, runs lintian and hardening-check on
# them, unpacks them into a temporary root (nothing is installed on the
# machine) and runs what they hold from there.
set -euo pipefail
build=$1
bundle_check=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "package test: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/out/ambrel_*.deb)
sim_deb=$(ls "$work"/out/ambrel-simulators_*.deb)
for package in "$deb" "$sim_deb"; do
    echo "package: $(basename "$package"), $(stat -c %s "$package") bytes," \
         "installed $(dpkg-deb -f "$package" Installed-Size) KiB"
done

listing() { dpkg-deb -c "$1" | awk '{print $6}' | sed 's|^\./|/|'; }
listing "$deb" >"$work/files"
listing "$sim_deb" >"$work/sim_files"
for path in \
    /usr/bin/ambrel /usr/lib/ambrel/ambrel /usr/lib/ambrel/ambrel-frames /usr/bin/ambrel-cli \
    /usr/bin/AmbrelUninstall \
    /usr/share/ambrel/1033.rcc /usr/share/ambrel/2052.rcc /usr/share/ambrel/config.ini \
    /usr/share/applications/ambrel.desktop /usr/share/applications/ambrel-uninstall.desktop \
    /usr/bin/corvix /usr/share/applications/corvix.desktop \
    /usr/share/icons/hicolor/48x48/apps/corvix.png \
    /usr/share/icons/hicolor/48x48/apps/ambrel.png /usr/share/icons/hicolor/256x256/apps/ambrel.png \
    /usr/share/doc/ambrel/copyright /usr/share/doc/ambrel/changelog.gz \
    /usr/share/man/man1/ambrel.1.gz /usr/share/man/man1/ambrel-cli.1.gz \
    /usr/share/man/man1/corvix.1.gz /usr/share/man/man1/AmbrelUninstall.1.gz \
    /usr/share/doc/ambrel/guide.html \
    ${EXTRA_PACKAGE_FILES:-}; do
    grep -qx "$path" "$work/files" || fail "$path is missing from the package"
done
for path in /usr/bin/plcsim /usr/bin/apsim /usr/share/man/man1/plcsim.1.gz \
    /usr/share/man/man1/apsim.1.gz /usr/share/doc/ambrel-simulators/copyright \
    /usr/share/doc/ambrel-simulators/plcsim.md /usr/share/doc/ambrel-simulators/examples/demo.net; do
    grep -qx "$path" "$work/sim_files" || fail "$path is missing from the simulators' package"
    grep -qx "$path" "$work/files" && fail "$path is in the main package too"
done

# Only the helper is given the capability, and only to the group powerline.
dpkg-deb -e "$deb" "$work/control"
grep -q 'setcap cap_net_raw+ep "$helper"' "$work/control/postinst" || fail "postinst grants no capability"
[ "$(grep -c setcap "$work/control/postinst")" -eq 1 ] || fail "postinst grants more than the helper"
grep -q '^helper="/usr/lib/ambrel/ambrel-frames"' "$work/control/postinst" || fail "postinst's helper path"
grep -q 'dpkg-statoverride --update --add root "$group" 0750' "$work/control/postinst" ||
    fail "postinst does not give the helper to the group"
grep -q 'delgroup' "$work/control/postrm" || fail "postrm leaves the group"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libpcap0.8 libqt6widgets6 libcap2-bin adduser; do
    [[ $depends == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done

# As Debian would check them.
if command -v lintian >/dev/null; then
    lintian --fail-on error,warning "$deb" "$sim_deb" 2>&1 | grep -v 'running with root privileges' ||
        true
    lintian --fail-on error,warning "$deb" "$sim_deb" >/dev/null 2>&1 || fail "lintian"
    echo "lintian: no error, no warning"
else
    echo "lintian: not installed, not run"
fi
dpkg-deb -x "$deb" "$work/root"
dpkg-deb -x "$sim_deb" "$work/root"
# Control-flow protection cannot be told on Debian 12: its C library's start
# files carry no IBT note, so no program there (not even /usr/bin/ls) shows
# it, although ours are built with -fcf-protection.
if command -v hardening-check >/dev/null; then
    elves=$(find "$work/root" -type f -exec sh -c 'head -c 4 "$1" | grep -q ELF' _ {} \; -print)
    for elf in $elves; do
        hardening-check --quiet --nocfprotection "$elf" || fail "hardening-check: $elf"
    done
    echo "hardening-check: $(echo "$elves" | wc -l) programs, all hardened"
fi
# Each manual page carries its program's --help; ambrel-cli's names every
# command and option of it.
zcat "$work/root/usr/share/man/man1/ambrel-cli.1.gz" | sed 's/\\-/-/g; s/\\e/\\/g' >"$work/cli.man"
for word in $("$work/root/usr/bin/ambrel-cli" --help | grep -oE -- '--[a-z-]+|^  [a-z-]+' | sort -u); do
    grep -q -- "$word" "$work/cli.man" || fail "ambrel-cli(1) lacks $word"
done
key=$("$work/root/usr/bin/ambrel-cli" key network HomePlugAV)
[ "$key" = "50D3E4933F855B7040784DF815AA8DB7" ] || fail "ambrel-cli printed $key"
echo "ambrel-cli key network HomePlugAV: $key"
QT_QPA_PLATFORM=offscreen "$bundle_check" "$work/root/usr/share/ambrel/1033.rcc" 1033 EN
QT_QPA_PLATFORM=offscreen "$bundle_check" "$work/root/usr/share/ambrel/2052.rcc" 2052 CN
grep -q '^\[GLOBAL\]' "$work/root/usr/share/ambrel/config.ini" || fail "config.ini has no GLOBAL section"
# The launcher seeds the user's config.ini from the installed default. The
# program it then starts lives under /usr, not in the unpacked root, so only
# the seeding is checked here, with the default taken from the unpacked root.
sed "s|/usr/share/ambrel|$work/root/usr/share/ambrel|; s|exec .*|exit 0|" \
    "$work/root/usr/bin/ambrel" >"$work/launcher"
env -u LC_ALL -u LC_MESSAGES LANG=C XDG_CONFIG_HOME="$work/home" sh "$work/launcher"
cmp -s "$work/home/ambrel/config.ini" "$work/root/usr/share/ambrel/config.ini" ||
    fail "the launcher did not seed config.ini"
[ "$(stat -c %a "$work/home/ambrel/config.ini")" = 600 ] || fail "config.ini is readable by others"
echo "launcher seeds ~/.config/ambrel/config.ini (mode 600)"
echo "package test passed"
