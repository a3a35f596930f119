#!/usr/bin/env bash
# backend_binary.sh BACKEND WORK: boatgame-backend as a user runs it.
#  1. A data folder whose projects.json is cut short stops it at start, before it
#     listens, with exit code 1, the file and the reason.
#  2. A good data folder: it prints "Listening on http://127.0.0.1:PORT" for --port 0,
#     answers there, logs the request to --log, and SIGTERM and SIGINT each stop it with
#     exit code 0.
#  3. A client that keeps sending its body a byte a second does not keep it from
#     stopping: SIGTERM still ends it, with exit code 0, while the client goes on.
set -euo pipefail
backend=$1 work=$2
rm -rf "$work" && mkdir -p "$work/broken" "$work/good/ads/5"
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$(dirname "$0")/listening.sh"

printf '{"Projects": {"5": {"Name": "x", "Signature": ' > "$work/broken/projects.json"
set +e
"$backend" --port 0 --data "$work/broken" > "$work/broken.out" 2>&1
rc=$?
set -e
cat "$work/broken.out"
[[ $rc -eq 1 ]] || fail "a broken data folder exited with $rc"
grep -q "$work/broken/projects.json: not JSON: " "$work/broken.out" || fail "the file and the reason are not named"
grep -q "Listening" "$work/broken.out" && fail "it listened with a broken data folder"

cat > "$work/good/projects.json" <<'JSON'
{"Projects": {"5": {"Name": "Five", "Signature": "sig-5", "Platforms": {"Google": {"Switches": {"ShowAds": false}}}}}}
JSON

# GET over bash's own /dev/tcp: the status line of the reply.
get_status() {
  local port=$1 path=$2 line
  exec 3<>"/dev/tcp/127.0.0.1/$port"
  printf 'GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n' "$path" >&3
  IFS= read -r line <&3
  exec 3<&-
  printf '%s' "${line%$'\r'}"
}

for signal in TERM INT; do
  out="$work/run-$signal.out"
  start_listening "$backend" "$out" --data "$work/good" --log "$work/requests.log"
  pid=$backend_pid port=$backend_port
  status=$(get_status "$port" /)
  [[ $status == "HTTP/1.1 200 OK" ]] || fail "GET / answered '$status'"
  status=$(get_status "$port" /vantorads/ads/%2e%2e/projects.json)
  [[ $status == "HTTP/1.1 400 Bad Request" ]] || fail "a traversal answered '$status'"
  kill -"$signal" "$pid"
  set +e
  wait "$pid"
  rc=$?
  set -e
  cat "$out"
  [[ $rc -eq 0 ]] || fail "SIG$signal ended it with exit code $rc"
  grep -q "^Stopping (SIG$signal)$" "$out" || fail "no stop line for SIG$signal"
done
out="$work/run-slow.out"
start_listening "$backend" "$out" --data "$work/good"
pid=$backend_pid port=$backend_port
exec 3<>"/dev/tcp/127.0.0.1/$port"
printf 'POST /lmr/fetchproject.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 500\r\n\r\nProjectId=5' >&3
sleep 0.5
kill -TERM "$pid"
for _ in $(seq 1 60); do
  kill -0 "$pid" 2>/dev/null || break
  printf 'x' >&3 2>/dev/null || true
  sleep 1
done
if kill -0 "$pid" 2>/dev/null; then
  kill -KILL "$pid"
  fail "SIGTERM waited a minute for a client sending its body slowly"
fi
set +e
wait "$pid"
rc=$?
set -e
exec 3<&- 3>&-
[[ $rc -eq 0 ]] || fail "SIGTERM with a slow client ended it with exit code $rc"
[[ $(grep -c '^GET / -> 200$' "$work/requests.log") -eq 2 ]] || fail "the log file lacks the probes"
grep -q '^GET /vantorads/ads/../projects.json -> 400 ' "$work/requests.log" || fail "the log file lacks the refusal"
echo "boatgame-backend stops at a broken data folder, serves, logs and stops cleanly, slow clients or not"
