# Busy loops beside a bench run, for its figures at a loaded machine. Sourced by the benches:
#   start_busy_loops N   starts N shell loops, then waits for the load average to climb to them
#   stop_busy_loops      ends them (from the bench's exit trap)
busy_pids=()

start_busy_loops() {
  for _ in $(seq 1 "$1"); do
    (while :; do :; done) &
    busy_pids+=($!)
  done
  [ "$1" = 0 ] || sleep 20
}

stop_busy_loops() {
  for p in "${busy_pids[@]}"; do kill "$p" 2>/dev/null || true; done
}
