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
source "$(dirname "$0")/listening.sh"

start_listening "$backend" "$work/backend.out" --data "$work/data" --log "$work/requests.log"
pid=$backend_pid port=$backend_port
trap 'kill -TERM $pid 2>/dev/null || true' EXIT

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
