#!/usr/bin/env bash
# run_against_backend.sh BACKEND GAME WORK [--eea yes|no] [boatgame options...]
# Starts boatgame-backend on a free port with a fresh data folder (WORK/backend, request
# log WORK/backend.log) and runs `boatgame --headless --backend URL` in the game data
# folder WORK/game with the options given, writing its output to WORK/run1.out. With
# E2E_SECOND_RUN=SECONDS a second run in the same game folder follows (WORK/run2.out);
# WORK/backend.log.1 is the request log up to the end of the first run. The backend is
# stopped with SIGTERM at the end; its own exit code is checked too.
set -euo pipefail
backend=$1 game=$2 work=$3
shift 3
eea=no
if [[ ${1:-} == --eea ]]; then
  eea=$2
  shift 2
fi
rm -rf "$work" && mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$(dirname "$0")/../backend/listening.sh"

start_listening "$backend" "$work/backend.out" --data "$work/backend" --log "$work/backend.log" --eea "$eea"
pid=$backend_pid url=$backend_url
trap 'kill -TERM $pid 2>/dev/null || true' EXIT
cat "$work/backend.out"

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
run() {
  local out=$1
  shift
  echo "running $game --headless --backend $url --data-dir $work/game $*"
  set +e
  "$game" --headless --backend "$url" --data-dir "$work/game" "$@" > "$out" 2>&1
  local rc=$?
  set -e
  tail -n 40 "$out"
  [[ $rc -eq 0 ]] || fail "boatgame exited with $rc (see $out)"
}
run "$work/run1.out" "$@"
cp "$work/backend.log" "$work/backend.log.1"
if [[ -n ${E2E_SECOND_RUN:-} ]]; then
  run "$work/run2.out" --autoplay --seconds "$E2E_SECOND_RUN"
fi

trap - EXIT
kill -TERM "$pid"
set +e
wait "$pid"
rc=$?
set -e
[[ $rc -eq 0 ]] || fail "boatgame-backend ended with $rc on SIGTERM"
echo "runs done in $work"
