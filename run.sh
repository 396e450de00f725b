#!/usr/bin/env bash
# ./run.sh [FILE-or-FOLDER]: installs what is missing, builds (Release) and starts the viewer on
# the path, or on samples/ when none is given. Without a display it runs under Xvfb, saves a
# screenshot to build/screenshot.png a moment after start and ends the viewer.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
target=${1:-$root/samples}
[[ $target == /* ]] || target=$(cd "$OLDPWD" && realpath -m -- "$target")

./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --parallel "$(nproc)" --target quvel quvel-screenshot

viewer=$root/build/src/app/quvel
if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
    exec "$viewer" "$target"
fi

screenshot=$root/build/screenshot.png
rm -f "$screenshot"
# A display of our own; -displayfd picks a free number.
exec 3< <(Xvfb -displayfd 1 -screen 0 1280x800x24 -wr -nolisten tcp 2>/dev/null)
read -r -t 10 display <&3 || { echo "Xvfb did not start" >&2; exit 1; }
xvfb_pid=$!
export DISPLAY=:$display
"$viewer" "$target" &
viewer_pid=$!
sleep "${QUVEL_SCREENSHOT_DELAY:-3}"
status=0
"$root/build/tools/quvel-screenshot" "$screenshot" || status=$?
kill -TERM "$viewer_pid" 2>/dev/null || true
wait "$viewer_pid" 2>/dev/null || true
kill "$xvfb_pid" 2>/dev/null || true
if [[ $status -eq 0 ]]; then
    echo "No display: the viewer ran under Xvfb; screenshot saved to $screenshot"
else
    echo "No display: the viewer ran under Xvfb, but the screenshot failed" >&2
fi
exit "$status"
