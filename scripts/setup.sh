#!/usr/bin/env bash
# Installs what the build, the tests and the program need, starts the local
# PostgreSQL server and creates the administrator login named in
# runtime/ConfigServer.ini. Safe to run again; needs root (or sudo).
set -euo pipefail
cd "$(dirname "$0")/.."

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-translations-l10n
  qt6-charts-dev qt6-datavisualization-dev qt6-declarative-dev libqt6opengl6-dev libqt6svg6 qt6-image-formats-plugins libgl-dev
  fcitx5-frontend-qt6
  zlib1g-dev libpq-dev postgresql-15 postgresql-contrib postgresql-client-15 postgresql-15-cron postgresql-server-dev-15
  libsqlite3-dev mdbtools-dev libzint-dev libcurl4-openssl-dev libcairo2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-noto-cjk xvfb xauth x11-apps imagemagick unicode-data
  poppler-utils zbar-tools python3-xlrd python3-xlwt libcap2-bin
)
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
missing=()
for p in "${packages[@]}"; do
  installed "$p" && continue
  # the server's headers of the installed server's own version: a newer one
  # brings a newer server package along, whose modules the server running
  # meanwhile (not restarted here) cannot load
  if [ "$p" = postgresql-server-dev-15 ] && installed postgresql-15; then
    p="$p=$(dpkg-query -W -f='${Version}' postgresql-15)"
  fi
  missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# --- the server extension quendo_ceiling (db/ceiling): the memory ceiling of
# a user report's server process. Built against the server's headers outside
# the work tree; the library goes in under a new name and is renamed over the
# old one, so that a server process that has the old one loaded keeps it.
pg_config=/usr/lib/postgresql/15/bin/pg_config
ceiling_build=$(mktemp -d)
cp db/ceiling/Makefile db/ceiling/quendo_ceiling.c db/ceiling/quendo_ceiling.control db/ceiling/quendo_ceiling--*.sql "$ceiling_build"
make -s -C "$ceiling_build" PG_CONFIG="$pg_config" >/dev/null
libdir=$("$pg_config" --pkglibdir)
extdir=$("$pg_config" --sharedir)/extension
$SUDO install -m 0755 "$ceiling_build/quendo_ceiling.so" "$libdir/quendo_ceiling.so.new"
$SUDO mv -f "$libdir/quendo_ceiling.so.new" "$libdir/quendo_ceiling.so"
$SUDO install -m 0644 "$ceiling_build/quendo_ceiling.control" "$ceiling_build"/quendo_ceiling--*.sql "$extdir/"
rm -rf "$ceiling_build"

# --- the local server: cluster 15/main with pg_cron loaded (scheduled backups).
# Its jobs run as background workers of the server (no login over the network,
# so the authentication rules stay as they are), which takes worker slots.
if ! pg_lsclusters -h 2>/dev/null | awk '$1==15 && $2=="main"' | grep -q .; then
  $SUDO pg_createcluster 15 main >/dev/null
fi
conf=/etc/postgresql/15/main/conf.d/quendo.conf
want=$'shared_preload_libraries = \'pg_cron\'\ncron.database_name = \'msdb\'\ncron.use_background_workers = on\nmax_worker_processes = 16'
restart=0
if [ "$($SUDO cat "$conf" 2>/dev/null || true)" != "$want" ]; then
  printf '%s\n' "$want" | $SUDO tee "$conf" >/dev/null
  restart=1
fi
status=$(pg_lsclusters -h | awk '$1==15 && $2=="main" {print $4}')
if [ "$status" != "online" ]; then
  $SUDO pg_ctlcluster 15 main start
elif [ $restart -eq 1 ]; then
  $SUDO pg_ctlcluster 15 main restart
fi
for _ in $(seq 1 30); do
  $SUDO runuser -u postgres -- pg_isready -q -h 127.0.0.1 -p 5432 && break
  sleep 1
done

# --- the administrator login of ConfigServer.ini. The password is kept there
# through the program's character substitution; tr undoes it (the same pair of
# alphabets as shell/core/Password.cpp).
ini=runtime/ConfigServer.ini
plain='ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/'
coded='aPe3u9cmWLQNrBwHxEM6hvUtyzZCD0JVRkqjbg7l8Y1OdXIFA2n/ofpsK45GST+i'
role=$(sed -n 's/^管理员名=//p' "$ini" | tr -d '\r' | head -n1)
pw=$(sed -n 's/^管理员密码=//p' "$ini" | tr -d '\r' | head -n1 | tr "$coded" "$plain")
role=${role,,}
psql_admin() { $SUDO runuser -u postgres -- psql -q -X -v ON_ERROR_STOP=1 "$@"; }
psql_admin -d postgres -v role="$role" -v pw="$pw" <<'SQL'
set client_min_messages = warning;
select format('create role %I login createdb password %L', :'role', :'pw')
  where not exists (select from pg_roles where rolname = :'role') \gexec
select format('alter role %I login createdb password %L', :'role', :'pw') \gexec
select format('grant pg_signal_backend to %I', :'role') \gexec
select format('grant pg_read_all_settings to %I', :'role') \gexec
-- the role user reports run as: it may only read (udreport.setup in each
-- account set grants it the tables and the few functions a report calls, and
-- takes every other function of the set from everybody but the login); the
-- login hands functions over to it
select 'create role quendo_report nologin nosuperuser nocreatedb nocreaterole noinherit'
  where not exists (select from pg_roles where rolname = 'quendo_report') \gexec
alter role quendo_report nologin nosuperuser nocreatedb nocreaterole noreplication nobypassrls;
select format('revoke %I from quendo_report', r.rolname)
  from pg_auth_members m join pg_roles r on r.oid = m.roleid
 where m.member = (select oid from pg_roles where rolname = 'quendo_report') \gexec
select format('grant quendo_report to %I', :'role') \gexec
-- a user report's temporary files are bounded: the login sets the bound for
-- the run (temp_file_limit is the administrator's setting; the report's own
-- text, run as quendo_report, cannot raise it)
select format('grant set on parameter temp_file_limit to %I', :'role') \gexec
select format('create database msdb owner %I encoding %L template template0', :'role', 'UTF8')
  where not exists (select from pg_database where datname = 'msdb') \gexec
SQL
# the scheduled backup runs the server's pg_dump through a role of its own;
# the login (whose password every workstation keeps) may not run programs on
# the server, and loses the right an earlier set-up gave it
psql_admin -d msdb -v role="$role" <db/registry/backup_runner.sql >/dev/null
psql_admin -d msdb -v role="$role" <<'SQL' >/dev/null 2>&1 || true
create extension if not exists pg_cron;
select format('grant usage on schema cron to %I', :'role') \gexec
SQL
# --- the server's folder of scheduled backups (the default of the schedule's
# folder): written by the server, readable by its group
$SUDO install -d -o postgres -g postgres -m 0750 /var/backups/quendo
echo "setup: PostgreSQL 15 ready on 127.0.0.1:5432, administrator login '$role'"
