#!/usr/bin/env bash
# under_load.sh BACKEND LOAD WORK [boatgame-backend-load options...]: starts BACKEND on a
# free port with a fresh data folder (WORK/data; the demo data set), runs LOAD against it
# with the options given, then stops the backend with SIGTERM. Passes when the load found
# no error and the backend ended with exit code 0 (in a sanitized build that includes no
# leak and no memory error found while it served). WORK/load.txt keeps the load's figures and
# WORK/stopped.txt is written only when the backend served it all and stopped cleanly.
set -euo pipefail
backend=$1 load=$2 work=$3
shift 3
rm -rf "$work" && mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

"$backend" --port 0 --data "$work/data" --log "$work/requests.log" > "$work/backend.out" 2>&1 &
pid=$!
trap 'kill -TERM $pid 2>/dev/null || true' EXIT
port=
for _ in $(seq 1 1200); do
  port=$(sed -n 's#^Listening on http://127\.0\.0\.1:\([0-9]*\)$#\1#p' "$work/backend.out")
  [[ -n $port ]] && break
  kill -0 "$pid" 2>/dev/null || { cat "$work/backend.out"; fail "boatgame-backend exited before listening"; }
  sleep 0.05
done
[[ -n $port ]] || fail "boatgame-backend did not listen within a minute"

set +e
"$load" --port "$port" --data "$work/data" "$@" | tee "$work/load.txt"
rc=${PIPESTATUS[0]}
set -e
kill -0 "$pid" 2>/dev/null || { tail -n 20 "$work/backend.out"; fail "boatgame-backend died under the load"; }
trap - EXIT
kill -TERM "$pid"
set +e
wait "$pid"
backend_rc=$?
set -e
if ((backend_rc != 0)); then
  grep -v -E '^(GET|POST|PUT|HEAD) ' "$work/backend.out" | tail -n 40
  fail "boatgame-backend ended with $backend_rc after the load"
fi
((rc == 0)) || fail "the load found errors (above)"
echo "boatgame-backend served the load and stopped cleanly ($(wc -l < "$work/requests.log") requests logged)" |
  tee "$work/stopped.txt"
