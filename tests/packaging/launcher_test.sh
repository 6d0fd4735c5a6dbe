#!/usr/bin/env bash
# The launcher's first start: config.ini is seeded from the installed default
# in the language of the user's locale, and an existing config.ini is left
# exactly as it is. The launcher runs from a temporary root with a stand-in
# for the program.
#   launcher_test.sh LAUNCHER.sh DEFAULT-CONFIG.ini
set -euo pipefail
launcher_source=$1
default_config=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "launcher test: $*" >&2; exit 1; }

mkdir -p "$work/share" "$work/lib"
cp "$default_config" "$work/share/config.ini"
printf '#!/bin/sh\npwd >"%s/started-in"\n' "$work" >"$work/lib/ambrel"
chmod +x "$work/lib/ambrel"
sed "s|@AMBREL_DATA_DIR@|$work/share|; s|@AMBREL_LIB_DIR@|$work/lib|" "$launcher_source" \
    >"$work/launcher"

# Runs the launcher with a fresh configuration home and only the locale
# variables given ("NAME=VALUE" words); prints the seeded langId.
seeded_language() {
    local home
    home=$(mktemp -d "$work/home.XXXXXX")
    env -u LC_ALL -u LC_MESSAGES -u LANG XDG_CONFIG_HOME="$home" "$@" sh "$work/launcher"
    [ "$(cat "$work/started-in")" = "$home/ambrel" ] || fail "not started in $home/ambrel"
    local config="$home/ambrel/config.ini"
    [ "$(stat -c %a "$config")" = 600 ] || fail "config.ini is readable by others"
    # Nothing but the language differs from the default.
    diff <(grep -v '^langId=' "$config") <(grep -v '^langId=' "$default_config") >/dev/null ||
        fail "config.ini differs from the default beyond langId"
    [ -z "$(ls -A "$home/ambrel" | grep -v '^config.ini$')" ] || fail "left files behind"
    sed -n 's/^langId=\([0-9]*\).*/\1/p' "$config"
}

while read -r expected variables; do
    # shellcheck disable=SC2086
    got=$(seeded_language $variables)
    [ "$got" = "$expected" ] || fail "with '${variables}' langId is $got, not $expected"
    echo "${variables:-(no locale)}: langId=$got"
done <<'CASES'
2052 LANG=zh_CN.UTF-8
2052 LC_MESSAGES=zh_TW LANG=en_US.UTF-8
2052 LC_ALL=zh_CN.UTF-8 LANG=C
1033 LANG=en_US
1033 LANG=C
1033 LC_ALL=C LANG=zh_CN.UTF-8
1033 LC_ALL= LC_MESSAGES= LANG=C.UTF-8
1033
CASES

# An existing config.ini, whatever it says, is left alone.
home="$work/kept"
mkdir -p "$home/ambrel"
printf '[GLOBAL]\r\nlangId=1033\r\ndeviceNum=0\r\n' >"$home/ambrel/config.ini"
chmod 640 "$home/ambrel/config.ini"
cp -p "$home/ambrel/config.ini" "$work/before"
env -u LC_ALL -u LC_MESSAGES XDG_CONFIG_HOME="$home" LANG=zh_CN.UTF-8 sh "$work/launcher"
cmp -s "$home/ambrel/config.ini" "$work/before" || fail "an existing config.ini was changed"
[ "$(stat -c %a "$home/ambrel/config.ini")" = 640 ] || fail "an existing config.ini changed mode"
echo "existing config.ini left alone"
echo "launcher test passed"
