# Sourced by the tests that run boatgame-backend as a program. Needs `fail MESSAGE`.
# start_listening BACKEND OUT [boatgame-backend options...]: starts BACKEND on a free port
# (--port 0) in the background with its output in OUT, waits up to a minute for its
# "Listening on" line and sets backend_pid, backend_url and backend_port; fails when the
# backend exits first or never listens.
start_listening() {
  local backend=$1 out=$2
  shift 2
  "$backend" --port 0 "$@" > "$out" 2>&1 &
  backend_pid=$!
  backend_url=
  for _ in $(seq 1 1200); do
    backend_url=$(sed -n 's#^Listening on \(http://.*\)$#\1#p' "$out")
    [[ -n $backend_url ]] && break
    kill -0 "$backend_pid" 2>/dev/null || { cat "$out"; fail "boatgame-backend exited before listening"; }
    sleep 0.05
  done
  [[ -n $backend_url ]] || { kill "$backend_pid"; fail "boatgame-backend did not listen within a minute"; }
  backend_port=${backend_url##*:}
}
