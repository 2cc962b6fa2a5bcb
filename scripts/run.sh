#!/usr/bin/env bash
# Sets up, builds and installs Velmor into a private installation folder, brings up its
# private MariaDB (created and seeded on first run), and starts the device monitor and the
# management program on the current display (under Xvfb when there is none).
#
#   scripts/run.sh          start
#   scripts/run.sh stop     stop the programs, Xvfb and the database server
#   scripts/run.sh status
#
# State (database, data source, installation folder, logs) lives in $VELMOR_STATE
# (default <repo>/.state); a second run reuses it.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export VELMOR_STATE=${VELMOR_STATE:-$repo/.state}
mkdir -p "$VELMOR_STATE"
export VELMOR_HOME=$VELMOR_STATE/home
export VELMOR_DSN=${VELMOR_DSN:-Velmor}
PIDS=$VELMOR_STATE/pids
RUNLOG=$VELMOR_STATE/logs
PROGRAMS=(Velmor_Monitor Velmor)

stop_programs() {
  [ -f "$PIDS" ] || return 0
  while read -r pid name; do
    kill "$pid" 2>/dev/null && echo "stopped $name" || true
  done < "$PIDS"
  rm -f "$PIDS"
}

case "${1:-start}" in
  stop)
    stop_programs
    "$repo/scripts/db.sh" stop
    exit 0 ;;
  status)
    if [ -f "$PIDS" ]; then
      while read -r pid name; do
        if kill -0 "$pid" 2>/dev/null; then echo "$name running (pid $pid)"; else echo "$name not running"; fi
      done < "$PIDS"
    fi
    "$repo/scripts/db.sh" status || true
    exit 0 ;;
  start) ;;
  *) echo "usage: $0 [start|stop|status]" >&2; exit 2 ;;
esac

"$repo/scripts/setup.sh"
"$repo/scripts/build.sh" >/dev/null
cmake --install "${VELMOR_BUILD:-$repo/build}" --prefix "$VELMOR_HOME" >/dev/null
mkdir -p "$VELMOR_HOME"/{Temp,LOG/Aplicacao,Imagens,Suporte} "$RUNLOG"

"$repo/scripts/db.sh" start
eval "$("$repo/scripts/db.sh" env)"

# The station file of this machine: station 1, the private data source.
if [ ! -f "$VELMOR_HOME/VelmorConfig.ini" ]; then
  cat > "$VELMOR_HOME/VelmorConfig.ini" <<INI
[VelmorConfig]
Estacao=1
Banco=MYSQL
Usuario_DB=${VELMOR_DB_USER:-velmor}
Instancia_DB=$VELMOR_DSN
Provider_DB=MSDASQL.1
HabMensagens=S
ExibeOnLine=S
INI
fi

# First run: create and seed the database.
if [ -x "$VELMOR_HOME/velmor-schema" ] && [ ! -f "$VELMOR_STATE/schema.done" ]; then
  "$VELMOR_HOME/velmor-schema" create && touch "$VELMOR_STATE/schema.done"
fi

export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp/runtime-$(id -u)}
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

stop_programs
: > "$PIDS"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  for n in $(seq 90 120); do [ -e "/tmp/.X11-unix/X$n" ] || break; done
  Xvfb ":$n" -screen 0 1366x768x24 -nolisten tcp </dev/null >"$RUNLOG/xvfb.log" 2>&1 &
  echo "$! Xvfb" >> "$PIDS"
  export DISPLAY=":$n"
  sleep 1
  echo "No display: the programs run under Xvfb on DISPLAY=$DISPLAY"
fi

started=0
for p in "${PROGRAMS[@]}"; do
  if [ -x "$VELMOR_HOME/$p" ]; then
    (cd "$VELMOR_HOME" && exec "./$p" </dev/null >"$RUNLOG/$p.log" 2>&1) &
    echo "$! $p" >> "$PIDS"
    echo "started $p (log $RUNLOG/$p.log)"
    started=1
  fi
done
[ "$started" = 1 ] || echo "No program is built yet; the database is up."
echo "State: $VELMOR_STATE. Stop with: scripts/run.sh stop"
