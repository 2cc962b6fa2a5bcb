#!/usr/bin/env bash
# Private MariaDB server for Velmor: its own data folder, socket and port under a state folder.
# No system service is touched. Works as root and as a normal user.
#
#   scripts/db.sh start | stop | status | env | sql [mariadb args...]
#
# Environment:
#   VELMOR_STATE    state folder (default: <repo>/.state)
#   VELMOR_DSN      ODBC data source name written into the private odbc.ini (default: Velmor)
#   VELMOR_DB       database name (default: velmor)
#   VELMOR_DB_USER  database user of the programs (default: velmor)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/.." && pwd)
STATE=${VELMOR_STATE:-$repo/.state}
DSN=${VELMOR_DSN:-Velmor}
DB_NAME=${VELMOR_DB:-velmor}
DB_USER=${VELMOR_DB_USER:-velmor}

mkdir -p "$STATE"
STATE=$(cd "$STATE" && pwd)
DB_DIR=$STATE/mariadb
ODBC_DIR=$STATE/odbc
CNF=$DB_DIR/my.cnf
mkdir -p "$DB_DIR" "$ODBC_DIR"
chmod 700 "$DB_DIR" "$ODBC_DIR"

SOCK=$DB_DIR/mariadbd.sock
# A unix socket path may not exceed 107 bytes: fall back to a short path in /tmp.
if [ ${#SOCK} -gt 100 ]; then SOCK=/tmp/velmor-db-$(echo "$DB_DIR" | md5sum | cut -c1-12).sock; fi

RUNAS=()
[ "$(id -u)" = 0 ] && RUNAS=(--user=root)   # mariadbd refuses to run as root without it

port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

pick_port() {
  if [ -f "$DB_DIR/port" ]; then cat "$DB_DIR/port"; return; fi
  local p
  for _ in $(seq 1 200); do
    p=$(( 20000 + RANDOM % 20000 ))
    if port_free "$p"; then echo "$p" > "$DB_DIR/port"; echo "$p"; return; fi
  done
  echo "no free port found" >&2; exit 1
}

write_cnf() {
  local port=$1
  cat > "$CNF" <<CNF
[client-server]
socket=$SOCK
port=$port
[mariadbd]
datadir=$DB_DIR/data
pid-file=$DB_DIR/mariadbd.pid
log-error=$DB_DIR/mariadbd.err
bind-address=127.0.0.1
skip-name-resolve
lower_case_table_names=1
character-set-server=utf8mb4
collation-server=utf8mb4_unicode_ci
sql_mode=STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION
# Passages arrive in bursts: a redo log large enough that commits never wait for a
# checkpoint, and background flushing sized for a solid-state disk.
innodb_buffer_pool_size=512M
innodb_log_file_size=512M
innodb_io_capacity=2000
max_connections=300
CNF
}

ping_db() { mariadb --defaults-file="$CNF" -uroot -e 'SELECT 1' >/dev/null 2>&1; }

write_odbc() {
  local port=$1 pw
  pw=$(cat "$DB_DIR/app.pw")
  local driver
  driver=$(dpkg -L odbc-mariadb 2>/dev/null | grep -m1 '/libmaodbc\.so$' || true)
  driver=${driver:-/usr/lib/x86_64-linux-gnu/odbc/libmaodbc.so}
  ( umask 077
    cat > "$ODBC_DIR/odbcinst.ini" <<INI
[MariaDB]
Description=MariaDB Connector/ODBC
Driver=$driver
INI
    cat > "$ODBC_DIR/odbc.ini" <<INI
[$DSN]
Description=Velmor private database
Driver=MariaDB
SERVER=127.0.0.1
PORT=$port
DATABASE=$DB_NAME
USER=$DB_USER
PASSWORD=$pw
CHARSET=utf8mb4
INI
  )
  chmod 600 "$ODBC_DIR/odbcinst.ini" "$ODBC_DIR/odbc.ini"
}

start() {
  local port fresh=0
  port=$(pick_port)
  write_cnf "$port"
  if ping_db; then
    write_odbc "$port"
    echo "MariaDB already running (port $port, state $STATE)"
    return 0
  fi
  # A stale pid file from a killed server would make the start wait on nothing.
  rm -f "$DB_DIR/mariadbd.pid"
  if ! port_free "$port"; then
    # Someone else took our port since the last run: move to another one.
    rm -f "$DB_DIR/port"; port=$(pick_port); write_cnf "$port"
  fi
  if [ ! -d "$DB_DIR/data/mysql" ]; then
    mariadb-install-db --defaults-file="$CNF" "${RUNAS[@]}" --skip-test-db \
        --auth-root-authentication-method=socket --auth-root-socket-user="$(id -un)" \
        > "$DB_DIR/install-db.log" 2>&1 || { cat "$DB_DIR/install-db.log" >&2; exit 1; }
    fresh=1
  fi
  mariadbd --defaults-file="$CNF" "${RUNAS[@]}" </dev/null >/dev/null 2>&1 &
  local pid=$!
  for _ in $(seq 1 300); do
    ping_db && break
    kill -0 "$pid" 2>/dev/null || { echo "mariadbd exited:" >&2; tail -20 "$DB_DIR/mariadbd.err" >&2; exit 1; }
    sleep 0.1
  done
  ping_db || { echo "mariadbd not answering after 30 s" >&2; tail -20 "$DB_DIR/mariadbd.err" >&2; exit 1; }
  if [ "$fresh" = 1 ] || [ ! -f "$DB_DIR/app.pw" ]; then
    ( umask 077; head -c 24 /dev/urandom | base64 | tr -d '/+=' > "$DB_DIR/app.pw" )
  fi
  local pw
  pw=$(cat "$DB_DIR/app.pw")
  # The programs' user: the system database, and scratch databases named after it (tests).
  mariadb --defaults-file="$CNF" -uroot <<SQL
CREATE DATABASE IF NOT EXISTS \`$DB_NAME\` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;
CREATE USER IF NOT EXISTS '$DB_USER'@'localhost' IDENTIFIED BY '$pw';
CREATE USER IF NOT EXISTS '$DB_USER'@'127.0.0.1' IDENTIFIED BY '$pw';
ALTER USER '$DB_USER'@'localhost' IDENTIFIED BY '$pw';
ALTER USER '$DB_USER'@'127.0.0.1' IDENTIFIED BY '$pw';
GRANT ALL ON \`$DB_NAME\`.* TO '$DB_USER'@'localhost', '$DB_USER'@'127.0.0.1';
GRANT ALL ON \`${DB_NAME}\\_%\`.* TO '$DB_USER'@'localhost', '$DB_USER'@'127.0.0.1';
SQL
  write_odbc "$port"
  echo "MariaDB up (port $port, state $STATE)"
}

stop() {
  [ -f "$CNF" ] || { echo "MariaDB not set up in $STATE"; return 0; }
  if ! ping_db; then echo "MariaDB not running"; rm -f "$DB_DIR/mariadbd.pid"; return 0; fi
  mariadb --defaults-file="$CNF" -uroot -e SHUTDOWN 2>/dev/null || {
    [ -f "$DB_DIR/mariadbd.pid" ] && kill "$(cat "$DB_DIR/mariadbd.pid")" 2>/dev/null || true; }
  for _ in $(seq 1 300); do
    if [ ! -f "$DB_DIR/mariadbd.pid" ] && ! ping_db; then echo "MariaDB stopped"; return 0; fi
    sleep 0.1
  done
  echo "MariaDB did not stop in 30 s" >&2; return 1
}

status() {
  if [ -f "$CNF" ] && ping_db; then
    echo "MariaDB running (port $(cat "$DB_DIR/port"), state $STATE, data source $DSN)"
  else
    echo "MariaDB not running (state $STATE)"; return 3
  fi
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  status) status ;;
  env) echo "export ODBCSYSINI='$ODBC_DIR' ODBCINI='$ODBC_DIR/odbc.ini'" ;;
  sql) shift; [ -f "$CNF" ] || write_cnf "$(pick_port)"; exec mariadb --defaults-file="$CNF" -uroot "$@" ;;
  *) echo "usage: $0 start|stop|status|env|sql [args]" >&2; exit 2 ;;
esac
