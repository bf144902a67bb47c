#!/usr/bin/env bash
# Runs a command against a private Parse Server on a private PostgreSQL cluster, both on free
# loopback ports in a temporary folder, and stops both afterwards whatever happens.
# The command finds the server in PA_PARSE_URL, PA_PARSE_APP_ID and PA_PARSE_MASTER_KEY_FILE.
# PostgreSQL runs without fsync for quick tests; PA_PG_FSYNC=on for fair benchmark figures.
# PA_PARSE_LOGIN_LIMIT and PA_PARSE_SIGNUP_LIMIT set the per-address log-ins a minute and
# sign-ups an hour (default: more than any suite makes).
#   with_parse_server.sh COMMAND [ARGS...]
set -euo pipefail

pg_bin=${PA_PG_BIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)}
parse_dir=${PA_PARSE_SERVER_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/pandora-arena/parse-server}
parse_main="$parse_dir/node_modules/parse-server/bin/parse-server"
cloud_code="$(cd "$(dirname "$0")/../../../tools/parse-server/cloud" && pwd)/main.js"
[ -x "$pg_bin/initdb" ] || { echo "with_parse_server: PostgreSQL is not installed (tools/setup)" >&2; exit 1; }
[ -f "$parse_main" ] || { echo "with_parse_server: Parse Server is not installed (tools/setup)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/pa-parse.XXXXXX")
parse_pid=""
pg_started=""

# PostgreSQL refuses to run as root: then the cluster belongs to the postgres system user.
as_pg=()
if [ "$(id -u)" -eq 0 ]; then
  as_pg=(runuser -u postgres --)
  chmod 755 "$work"
fi

cleanup() {
  if [ -n "$parse_pid" ]; then
    kill "$parse_pid" 2>/dev/null || true
    wait "$parse_pid" 2>/dev/null || true
  fi
  if [ -n "$pg_started" ]; then
    "${as_pg[@]}" "$pg_bin/pg_ctl" -D "$work/pg" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Node.js is here for Parse Server anyway; it also finds ports and asks for health.
free_port() {
  node -e 'const s = require("net").createServer();
    s.listen(0, "127.0.0.1", () => { console.log(s.address().port); s.close(); });'
}
healthy() {
  node -e 'require("http").get(process.argv[1], r => process.exit(r.statusCode === 200 ? 0 : 1))
    .on("error", () => process.exit(1));' "$1"
}

mkdir -p "$work/pg" "$work/run"
[ ${#as_pg[@]} -eq 0 ] || chown postgres "$work/pg" "$work/run"
"${as_pg[@]}" "$pg_bin/initdb" -D "$work/pg" -U parse -A trust -E UTF8 --no-locale >"$work/initdb.log" 2>&1 ||
  { cat "$work/initdb.log" >&2; exit 1; }

# A port taken between the probe and the bind makes start fail; try a few.
for attempt in 1 2 3 4 5; do
  pg_port=$(free_port)
  if "${as_pg[@]}" "$pg_bin/pg_ctl" -D "$work/pg" -w -t 60 -l "$work/run/pg.log" \
    -o "-p $pg_port -k $work/run -c listen_addresses=127.0.0.1 -c fsync=${PA_PG_FSYNC:-off}" start >/dev/null; then
    pg_started=1
    break
  fi
done
[ -n "$pg_started" ] || { cat "$work/run/pg.log" >&2; exit 1; }
"${as_pg[@]}" "$pg_bin/createdb" -h 127.0.0.1 -p "$pg_port" -U parse parse

# The deployment's lock-out and rate limits (docs/cloud.md). Every test client comes from
# 127.0.0.1, so the suites raise the per-address counts; a limits test lowers them again.
login_limit=${PA_PARSE_LOGIN_LIMIT:-100000}
signup_limit=${PA_PARSE_SIGNUP_LIMIT:-100000}
master_key=$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')
app_id="pandora-arena-test"
umask 077
printf '%s' "$master_key" >"$work/master.key"
config="$work/parse.json"
for attempt in 1 2 3 4 5; do
  parse_port=$(free_port)
  # The master key goes through a private config file, never the command line.
  cat >"$config" <<JSON
{
  "appId": "$app_id",
  "masterKey": "$master_key",
  "masterKeyIps": ["127.0.0.1", "::1"],
  "databaseURI": "postgres://parse@127.0.0.1:$pg_port/parse",
  "port": $parse_port,
  "host": "127.0.0.1",
  "mountPath": "/parse",
  "serverURL": "http://127.0.0.1:$parse_port/parse",
  "allowClientClassCreation": false,
  "cloud": "$cloud_code",
  "directAccess": false,
  "enableAnonymousUsers": false,
  "allowHeaders": ["X-Parse-Installation-Id"],
  "idempotencyOptions": {"paths": ["classes/eventboss/.*"], "ttl": 86400},
  "accountLockout": {"threshold": 5, "duration": 15},
  "rateLimit": [
    {"requestPath": "/login", "requestMethods": ["GET", "POST"], "requestTimeWindow": 60000,
     "requestCount": $login_limit, "errorResponseMessage": "Too many log-ins from this address.",
     "includeInternalRequests": true},
    {"requestPath": "/users", "requestMethods": ["POST"], "requestTimeWindow": 3600000,
     "requestCount": $signup_limit, "errorResponseMessage": "Too many sign-ups from this address.",
     "includeInternalRequests": true}
  ],
  "logsFolder": "$work/logs",
  "logLevel": "${PA_PARSE_LOG_LEVEL:-error}",
  "verbose": false
}
JSON
  # Parse Server's logger opens its folder when it loads, before it reads the config: the
  # variable keeps its run logs in the private folder, out of the working directory.
  PARSE_SERVER_LOGS_FOLDER="$work/logs" node "$parse_main" "$config" >"$work/parse.log" 2>&1 &
  parse_pid=$!
  for _ in $(seq 1 300); do
    if healthy "http://127.0.0.1:$parse_port/parse/health"; then break 2; fi
    kill -0 "$parse_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$parse_pid" 2>/dev/null || true
  wait "$parse_pid" 2>/dev/null || true
  parse_pid=""
done
[ -n "$parse_pid" ] || { echo "with_parse_server: Parse Server did not start" >&2; tail -20 "$work/parse.log" >&2; exit 1; }

export PA_PARSE_URL="http://127.0.0.1:$parse_port/parse"
export PA_PARSE_APP_ID="$app_id"
export PA_PARSE_MASTER_KEY_FILE="$work/master.key"
# The database itself, for tools that load it directly (cloud-bench).
export PA_PG_URL="postgres://parse@127.0.0.1:$pg_port/parse" PA_PG_BIN="$pg_bin"
set +e
"$@"
rc=$?
set -e
if [ $rc -ne 0 ] && [ -n "${PA_PARSE_SHOW_LOG:-}" ]; then tail -50 "$work/parse.log" >&2; fi
exit $rc
