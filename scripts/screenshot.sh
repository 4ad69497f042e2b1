#!/bin/bash
# Starts the window on a virtual screen, types a 2 x 2 table with real key presses and clicks,
# and saves a picture of the window to docs/screenshot.png.
# Usage: scripts/screenshot.sh [path/to/chisq]   (default: build/src/app/chisq)
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/src/app/chisq}")
output=$(realpath docs)/screenshot.png

if [ -z "${CHISQ_SCREENSHOT_IN_XVFB:-}" ]; then
    export CHISQ_SCREENSHOT_IN_XVFB=1
    exec xvfb-run -a -s "-screen 0 640x480x24" "$0" "$program"
fi

# Work in a scratch folder so that nothing the window might write lands in the repository.
scratch=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$scratch"' EXIT
cd "$scratch"
"$program" &
pid=$!

window=$(xdotool search --sync --name '^Form1$' | head -n 1)
xdotool windowfocus --sync "$window"
eval "$(xdotool getwindowgeometry --shell "$window")"

click_at() { # x y in the window's client area
    xdotool mousemove --sync $((X + $1)) $((Y + $2)) click 1
}
type_cell() { # text, then the arrow key that leads to the next cell
    xdotool type --delay 20 "$1"
    xdotool key Return ${2:+"$2"}
}

click_at 181 364 # 追加（列）
click_at 77 364  # 追加（行）
xdotool key shift+Tab # back to the grid, on cell (1, 1)
type_cell 12 Right
type_cell 5 Down
type_cell 16 Left
type_cell 7 Up
sleep 0.5

import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$output"
echo "wrote $output"
