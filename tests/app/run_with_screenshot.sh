#!/usr/bin/env bash
# run_with_screenshot.sh DRIVER CHECKER PNG WIDTH HEIGHT PROGRAM [ARGS...]
# Runs PROGRAM (which is to write PNG) in a window on DRIVER, then checks the PNG with
# CHECKER (size and not one flat colour). DRIVER is "xvfb" (a private Xvfb on a display
# number it picks itself; exit 77, a skip, when Xvfb is not installed) or "offscreen"
# (SDL's EGL driver, no X server at all). Sound goes to SDL's dummy audio driver.
set -euo pipefail
driver=$1 checker=$2 png=$3 width=$4 height=$5
shift 5
rm -f "$png"
export SDL_AUDIODRIVER=dummy

case "$driver" in
  xvfb)
    if ! command -v Xvfb >/dev/null; then
      echo "Xvfb is not installed (scripts/setup installs it): skipping"
      exit 77
    fi
    dir=$(mktemp -d)
    Xvfb -displayfd 3 -screen 0 1280x1280x24 -nolisten tcp -noreset 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
    xvfb=$!
    trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$dir"' EXIT
    for _ in $(seq 150); do
      [[ -s "$dir/display" ]] && break
      kill -0 "$xvfb" 2>/dev/null || { cat "$dir/xvfb.log" >&2; echo "Xvfb stopped" >&2; exit 1; }
      sleep 0.1
    done
    [[ -s "$dir/display" ]] || { echo "Xvfb reported no display" >&2; exit 1; }
    DISPLAY=":$(head -n1 "$dir/display")" SDL_VIDEODRIVER=x11 "$@"
    ;;
  offscreen)
    env -u DISPLAY SDL_VIDEODRIVER=offscreen "$@"
    ;;
  *)
    echo "unknown driver $driver" >&2
    exit 2
    ;;
esac

[[ -f "$png" ]] || { echo "no screenshot was written to $png" >&2; exit 1; }
"$checker" "$png" "$width" "$height"
