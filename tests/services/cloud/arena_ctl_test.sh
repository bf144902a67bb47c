#!/usr/bin/env bash
# Drives the real arena-ctl against a backend: embedded (a fresh data folder) or parse (the
# server that with_parse_server.sh started). Fails on the first surprise.
#   arena_ctl_test.sh ARENA_CTL embedded|parse
set -euo pipefail
ctl=$1
kind=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/pa-ctl.XXXXXX")
trap 'rm -rf "$work"' EXIT

if [ "$kind" = embedded ]; then
  backend=(--embedded "$work/data")
else
  backend=(--parse "$PA_PARSE_URL" --app-id "$PA_PARSE_APP_ID" --master-key-file "$PA_PARSE_MASTER_KEY_FILE")
fi
run() { "$ctl" "${backend[@]}" "$@"; }
fail() { echo "arena_ctl_test: $*" >&2; exit 1; }

run init >/dev/null
run init >/dev/null # twice is harmless
run version set --android 1.2.3 --ios "1.2.3,,1.2.2" --exp 150 >/dev/null
run version set --android 1.2.4 --ios "1.2.4" --exp 200 >/dev/null # replaces, never adds
shown=$(run version show)
[ "$shown" = "$(printf 'android: 1.2.4\nios: 1.2.4\nexp: 200')" ] || fail "version show gave: $shown"

id=$(run boss create --hp 500 --vit 4 --enemyid 12)
[[ "$id" =~ ^[A-Za-z0-9]+$ ]] || fail "boss create gave: $id"
run boss list | grep -qx "$id  hp 500  vit 4  enemyid 12" || fail "new boss not listed"
run boss refill "$id" --hp 900 >/dev/null
run boss list | grep -qx "$id  hp 900  vit 4  enemyid 12" || fail "refill not listed"
run rank >/dev/null

# Bad input: refused with a reason and a failing status, nothing changed.
expect_refusal() {
  if out=$(run "$@" 2>&1); then fail "accepted: $*"; fi
  [ -n "$out" ] || fail "no reason given for: $*"
}
expect_refusal version set --android 9 --ios 9 --exp many
expect_refusal version set --android 9 --ios 9
expect_refusal boss create --hp -1 --vit 1 --enemyid 1
expect_refusal boss refill "$id" --hp 12abc
expect_refusal boss refill "no-such-id" --hp 5
# The game reads hp, vit and enemyid as 32-bit whole numbers, enemyid with four digits.
bosses=$(run boss list | wc -l)
for bad in 1.5 1e3 "" " 7" "+7" 0x10 2147483648 99999999999999999999 seven; do
  expect_refusal boss create --hp "$bad" --vit 1 --enemyid 1
  expect_refusal boss create --hp 10 --vit "$bad" --enemyid 1
  expect_refusal boss create --hp 10 --vit 1 --enemyid "$bad"
  expect_refusal boss refill "$id" --hp "$bad"
done
expect_refusal boss create --hp 10 --vit 1 --enemyid 10000
[ "$(run boss list | wc -l)" = "$bosses" ] || fail "a refused create made a boss"
# Zonbi points go to a player who exists, within what the game lets a player hold.
expect_refusal zonbi points Nobody --point 10
expect_refusal zonbi points Nobody --point -1
expect_refusal zonbi points Nobody --point 100000001
expect_refusal zonbi points Nobody --point many
expect_refusal launch missiles
expect_refusal player show "nobody by this name"
expect_refusal push send ""
expect_refusal push send "$(head -c 3000 /dev/zero | tr '\0' x)"
[ -z "$(run player list)" ] || fail "players listed in a backend without any"
if [ "$kind" = embedded ]; then
  [ "$(run push send "maintenance at five")" = "notification sent" ] || fail "push send"
else
  # A Parse Server without a push adapter refuses, and says so.
  out=$(run push send "maintenance at five" 2>&1) && fail "push sent without a push adapter"
  [[ "$out" == *push* ]] || fail "push refusal gave no reason: $out"
fi
if "$ctl" --master-key sesame version show >/dev/null 2>&1; then fail "took a key on the command line"; fi
run boss list | grep -qx "$id  hp 900  vit 4  enemyid 12" || fail "refusals changed the boss"
[ "$(run version show | head -1)" = "android: 1.2.4" ] || fail "refusals changed the version"
if [ "$kind" = embedded ]; then
  # A folder that is not there is refused, except by init, and nothing is made.
  if out=$("$ctl" --embedded "$work/missing" boss list 2>&1); then fail "used a missing folder"; fi
  [[ "$out" == *"there is no folder"* ]] || fail "missing folder said: $out"
  [ ! -e "$work/missing" ] || fail "a refused command made the folder"
  # check passes a sound database; a damaged one is reported, recovered into a new file, and
  # left as it was.
  [ "$(run check)" = ok ] || fail "check of a sound database"
  db="$work/data/cloud.sqlite3"
  dd if=/dev/urandom of="$db" bs=4096 seek=3 count=3 conv=notrunc status=none
  before=$(md5sum <"$db")
  if run check >/dev/null 2>&1; then fail "check passed a damaged database"; fi
  out=$(run recover 2>/dev/null) || fail "recover failed: $out"
  recovered=$(sed -n 's/^recovered into //p' <<<"$out")
  [ -f "$recovered" ] || fail "recover made no file: $out"
  grep -qx "  version: 1" <<<"$out" || fail "recover did not count the version record: $out"
  grep -qx "  eventboss: 2" <<<"$out" || fail "recover did not count the bosses: $out"
  [ "$(md5sum <"$db")" = "$before" ] || fail "check or recover changed the damaged file"
  mkdir "$work/mended"
  cp "$recovered" "$work/mended/cloud.sqlite3"
  [ "$("$ctl" --embedded "$work/mended" check)" = ok ] || fail "the recovered file is not sound"
  [ "$(ls "$work/data" | grep -c -e '-wal$' -e '-shm$')" = 0 ] || fail "check or recover left companions"
  # Bytes that never were a database: nothing recovered, a failing status, no new file.
  head -c 65536 /dev/urandom >"$work/mended/cloud.sqlite3"
  if out=$("$ctl" --embedded "$work/mended" recover 2>&1); then fail "recovered random bytes: $out"; fi
  [ "$(ls "$work/mended")" = cloud.sqlite3 ] || fail "a failed recovery left files: $(ls "$work/mended")"
fi
echo "arena-ctl drives the $kind backend"
