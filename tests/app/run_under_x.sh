#!/bin/sh
# Runs one window test under a private X server with a window manager, where focus, activation,
# the clipboards and window titles behave as on a Linux desktop.
#   run_under_x.sh PROGRAM [ARGUMENTS...]
if [ -z "${CHISQ_UNDER_X:-}" ]; then
    export CHISQ_UNDER_X=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
openbox --sm-disable &
manager=$!
# Windows shown before the manager runs are never managed; it is up once it marks the root.
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ]; then
        echo "the window manager did not start" >&2
        kill "$manager"
        exit 1
    fi
    sleep 0.05
done
QT_QPA_PLATFORM=xcb "$@"
status=$?
kill "$manager"
wait "$manager" 2>/dev/null
exit $status
