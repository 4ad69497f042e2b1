#!/bin/bash
# Starts the window on a virtual screen, types a 3 x 3 table with real key presses and clicks,
# opens 「統計を表示(S)...」 from the grid's menu and saves a picture of the statistics window, with
# its mosaic plot, to docs/statistics.png.
# Usage: scripts/statistics-screenshot.sh [path/to/chisq]   (default: build/src/app/chisq)
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/src/app/chisq}")
output=$(realpath docs)/statistics.png

if [ -z "${CHISQ_SCREENSHOT_IN_XVFB:-}" ]; then
    export CHISQ_SCREENSHOT_IN_XVFB=1
    exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$program"
fi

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

for _ in 1 2; do
    click_at 181 364 # 追加（列）
    click_at 77 364  # 追加（行）
done
xdotool key shift+Tab # back to the grid, on cell (1, 1)
type_cell 42 Right
type_cell 18 Right
type_cell 9 Down
type_cell 15 Left
type_cell 30 Left
type_cell 14 Down
type_cell 6 Right
type_cell 12 Right
type_cell 38
xdotool key shift+F10
sleep 0.5
xdotool key s
statistics=$(xdotool search --sync --name '^統計$' | head -n 1)
sleep 1
import -window "$statistics" "$output"
echo "wrote $output"
