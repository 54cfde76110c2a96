#!/usr/bin/env bash
# Starts shopdesk under Xvfb (1920x1080x24) on a temporary workspace and saves a PNG of the screen.
#   tools/screenshot.sh <out.png> [login|working] [build-dir]
# "working" ticks "本地模式" and presses "登 录" with xdotool, then waits for the working view.
# The build directory defaults to $QM_BUILD or build/; the program is <build-dir>/bin/shopdesk.
set -euo pipefail

out=${1:?usage: tools/screenshot.sh <out.png> [login|working] [build-dir]}
view=${2:-login}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${3:-${QM_BUILD:-$root/build}}
program=$build/bin/shopdesk
[ -x "$program" ] || { echo "screenshot: $program not found; build the shopdesk target first" >&2; exit 1; }
case "$view" in login|working) ;; *) echo "screenshot: view is login or working" >&2; exit 1 ;; esac

# A display nobody uses.
n=90
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
display=":$n"

workspace=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$workspace"
}
trap cleanup EXIT

mkdir -p "$workspace/update"
cp "$root/apps/workspace/update/vs.ini" "$workspace/update/vs.ini"
[ -f "$root/apps/workspace/hosts.ini" ] && cp "$root/apps/workspace/hosts.ini" "$workspace/hosts.ini"

Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done

DISPLAY=$display QUILLMART_HOME=$workspace QT_QPA_PLATFORM=xcb QTWEBENGINE_DISABLE_SANDBOX=1 \
    "$program" >"$workspace/shopdesk.log" 2>&1 &
app_pid=$!

window=$(DISPLAY=$display timeout 20 xdotool search --sync --onlyvisible --name '^Quillmart' | head -n1) || {
    echo "screenshot: no Quillmart window appeared" >&2
    cat "$workspace/shopdesk.log" >&2
    exit 1
}
sleep 1

if [ "$view" = working ]; then
    # Local-mode box and login button of the 400x300 login view.
    DISPLAY=$display xdotool mousemove --window "$window" 260 212 click 1
    sleep 0.3
    DISPLAY=$display xdotool mousemove --window "$window" 200 239 click 1
    for _ in $(seq 50); do
        width=$(DISPLAY=$display xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
        [ "${width:-0}" -gt 400 ] && break
        sleep 0.2
    done
    # Xvfb has no window manager to honour the maximise request; do what one would.
    width=$(DISPLAY=$display xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
    if [ "${width:-0}" -lt 1920 ]; then
        DISPLAY=$display xdotool windowmove "$window" 0 0 windowsize "$window" 1920 1080
    fi
    sleep 1.5
fi

DISPLAY=$display import -window root "$out"
echo "screenshot: $out ($view view)"
