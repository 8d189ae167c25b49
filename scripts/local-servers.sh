# Sourced by the scripts that run the game against servers on this machine: starts the web server,
# the realtime server and a bot host on loopback, and stops them all when the sourcing script exits.
#   start_local_servers BUILD RUN WEB_PORT REALTIME_PORT FILL   (FILL 0: no bot host)
# Logs go to RUN/web.log, RUN/realtime.log and RUN/bots.log; the web store and the bots' data live
# under RUN too. free_port STREAM|DGRAM prints a loopback port free for that kind of socket.

local_server_pids=()
stop_local_servers() {
  for p in "${local_server_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap stop_local_servers EXIT INT TERM

free_port() {
  python3 -c "import socket; s=socket.socket(socket.AF_INET, socket.SOCK_$1); s.bind(('127.0.0.1',0)); print(s.getsockname()[1])"
}

start_local_servers() {
  local build=$1 run=$2 web_port=$3 rt_port=$4 fill=$5
  local configs
  configs="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/server/web/configs"
  mkdir -p "$run/web" "$run/bots-data"
  if [ -x "$build/dorvek-web" ]; then
    "$build/dorvek-web" --listen "127.0.0.1:$web_port" --data "$run/web" --configs "$configs" >"$run/web.log" 2>&1 &
    local_server_pids+=($!)
    echo "local servers: web server on http://127.0.0.1:$web_port/ (log: $run/web.log)"
  fi
  if [ -x "$build/dorvek-realtime" ]; then
    "$build/dorvek-realtime" --listen "127.0.0.1:$rt_port" >"$run/realtime.log" 2>&1 &
    local_server_pids+=($!)
    echo "local servers: realtime server on 127.0.0.1:$rt_port (log: $run/realtime.log)"
  fi
  if [ "$fill" -gt 0 ] && [ -x "$build/dorvek-bots" ]; then
    # The bots keep what they store (the mission clock's offset) apart from the game's own data.
    DORVEK_DATA_DIR="$run/bots-data" "$build/dorvek-bots" --server "127.0.0.1:$rt_port" --fill "$fill" \
      >"$run/bots.log" 2>&1 &
    local_server_pids+=($!)
    echo "local servers: bot host filling rooms to $fill (log: $run/bots.log)"
  fi
  sleep 0.5
}
