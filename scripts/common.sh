# Sourced by the scripts in this folder: one line on stderr per step, a quiet configure
# and a build that shows a count of its steps instead of a line per file.
# Set `step` (the script's name in its lines) before sourcing.

say() { printf '%s: %s\n' "$step" "$*" >&2; }

# The parallel jobs of every script's build (and of scripts/test's test run): one a core,
# or CMAKE_BUILD_PARALLEL_LEVEL when it is set.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

# configure PRESET: configures build/PRESET; CMake's output is shown only when it fails.
configure() {
  local preset=$1 out
  say "configuring build/$preset"
  if ! out=$(cmake --preset "$preset" 2>&1); then
    printf '%s\n' "$out" >&2
    say "configuring build/$preset failed (CMake's output above)"
    return 1
  fi
}

# build PRESET WHAT [cmake --build arguments...]: builds with `jobs` parallel jobs, showing
# ninja's [n/N] on one updating line on a terminal and at every quarter otherwise; compiler
# messages and errors are shown as they come.
build() {
  local preset=$1 what=$2
  shift 2
  say "building $what"
  if ! NINJA_STATUS='[%f/%t] ' cmake --build --preset "$preset" -j "$jobs" "$@" 2>&1 | show_progress; then
    say "building $what failed (errors above)"
    return 1
  fi
}

show_progress() {
  local line done=0 total=0 last=0 shown=0 open=0 tty=0
  [[ -t 2 ]] && tty=1
  while IFS= read -r line; do
    if [[ $line =~ ^\[([0-9]+)/([0-9]+)\]\  ]]; then
      done=${BASH_REMATCH[1]} total=${BASH_REMATCH[2]}
      ((total > 0)) || continue
      ((total == last)) || shown=0 last=$total  # CMake re-ran: a new count
      if ((tty)); then
        printf '\r\033[K  [%d/%d]' "$done" "$total" >&2
        open=1
      elif ((done * 4 / total > shown)); then
        shown=$((done * 4 / total))
        printf '  [%d/%d]\n' "$done" "$total" >&2
      fi
    elif [[ $line != "ninja: no work to do." ]]; then
      ((open)) && printf '\n' >&2
      open=0
      printf '%s\n' "$line" >&2
    fi
  done
  # On a terminal the count is left standing once something was built ([0/N] means only
  # CMake's own checks ran).
  if ((open)); then
    printf '\r\033[K' >&2
    ((done == 0)) || printf '  [%d/%d] done\n' "$done" "$total" >&2
  fi
  return 0
}

# start_backend LOG [boatgame-backend options...]: starts build/release's boatgame-backend
# in the background on a free port with its output in LOG, waits until it listens and sets
# `backend_url` and `backend_pid`. stop_backends (run it at exit) stops every one started.
backend_pids=()
start_backend() {
  local log=$1 pid
  shift
  build/release/backend/boatgame-backend --port 0 "$@" > "$log" 2>&1 &
  pid=$!
  backend_pids+=("$pid")
  backend_url=
  for _ in $(seq 1 600); do
    backend_url=$(sed -n 's#^Listening on \(http://.*\)$#\1#p' "$log")
    [[ -n $backend_url ]] && break
    if ! kill -0 "$pid" 2>/dev/null; then
      cat "$log" >&2
      say "boatgame-backend did not start (its output above)"
      return 1
    fi
    sleep 0.1
  done
  [[ -n $backend_url ]] || { say "boatgame-backend did not listen within a minute ($log)"; return 1; }
  backend_pid=$pid
}
stop_backends() {
  local pid
  for pid in "${backend_pids[@]}"; do
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  backend_pids=()
}
