#!/bin/bash
# Runs a window test on a private Xvfb server through Qt's xcb platform plugin, where showing a
# dialog during long work does what it does on a user's desktop; the offscreen plugin cannot show
# that. Xvfb picks a free display itself, so tests running side by side do not collide.
#   run_on_xvfb.sh [--window-manager] PROGRAM [ARGUMENTS...]
# With --window-manager, openbox manages the windows, so that focus, activation, the clipboards
# and window titles behave as on a Linux desktop.
set -uo pipefail

with_manager=false
if [[ ${1:-} == --window-manager ]]; then
    with_manager=true
    shift
fi

scratch=$(mktemp -d)
server=
manager=
cleanup() {
    if [[ -n $manager ]]; then
        kill "$manager" 2>/dev/null
        wait "$manager" 2>/dev/null
    fi
    if [[ -n $server ]]; then
        kill "$server" 2>/dev/null
        wait "$server" 2>/dev/null
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT

: >"$scratch/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/log" &
server=$!
display=
for ((i = 0; i < 400; ++i)); do
    # The number comes as one line once the server is ready.
    if read -r display <"$scratch/display"; then
        break
    fi
    display=
    if ! kill -0 "$server" 2>/dev/null; then
        break
    fi
    sleep 0.05
done
if [[ -z $display ]]; then
    echo "Xvfb did not start:" >&2
    cat "$scratch/log" >&2
    exit 1
fi

export DISPLAY=":$display"
if $with_manager; then
    openbox --sm-disable &
    manager=$!
    # Windows shown before the manager runs are never managed; it is up once it marks the root.
    for ((i = 0; ; ++i)); do
        if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
            break
        fi
        if ((i > 200)); then
            echo "the window manager did not start" >&2
            exit 1
        fi
        sleep 0.05
    done
fi

QT_QPA_PLATFORM=xcb "$@"
