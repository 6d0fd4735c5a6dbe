#!/bin/sh
# Starts Ambrel in the user's own configuration folder, where it keeps
# config.ini. On the first start the installed default is copied there, in
# the user's language: Chinese (2052) when the messages' locale is a Chinese
# one, English (1033) otherwise. A config.ini already there is never touched.
set -e
config_home=${XDG_CONFIG_HOME:-$HOME/.config}
dir="$config_home/ambrel"
mkdir -p "$dir"
chmod 700 "$dir"
if [ ! -e "$dir/config.ini" ]; then
    umask 077
    # The locale that names the messages' language: LC_ALL, else
    # LC_MESSAGES, else LANG (an empty one counts as unset).
    case "${LC_ALL:-${LC_MESSAGES:-${LANG:-}}}" in
        zh*) lang=2052 ;;
        *) lang=1033 ;;
    esac
    # Written aside and moved in without replacing one that appeared meanwhile.
    seed=$(mktemp "$dir/.config.ini.XXXXXX")
    sed "s/^langId=[0-9]*/langId=$lang/" "@AMBREL_DATA_DIR@/config.ini" >"$seed"
    mv -n "$seed" "$dir/config.ini"
    rm -f "$seed"
fi
cd "$dir"
exec "@AMBREL_LIB_DIR@/ambrel" "$@"
