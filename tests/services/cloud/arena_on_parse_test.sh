#!/usr/bin/env bash
# The game's first and second start against the Parse Server that with_parse_server.sh
# started: prepared with arena-ctl, played by a headless arena, checked with arena-ctl.
#   arena_on_parse_test.sh ARENA ARENA_CTL VERSION
set -euo pipefail
arena=$1
ctl=$2
version=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/pa-arena-parse.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "arena_on_parse_test: $*" >&2; exit 1; }

admin=(--parse "$PA_PARSE_URL" --app-id "$PA_PARSE_APP_ID" --master-key-file "$PA_PARSE_MASTER_KEY_FILE")
"$ctl" "${admin[@]}" init >/dev/null
"$ctl" "${admin[@]}" version set --android "$version" --ios "$version" --exp 100 >/dev/null
name="Hero$RANDOM"

play() {
  "$arena" --headless --room 127.0.0.1:0 --data-dir "$work/data" --parse "$PA_PARSE_URL" --app-id "$PA_PARSE_APP_ID" \
    --script "$1" >"$work/out.txt" 2>&1 || { cat "$work/out.txt" >&2; fail "arena failed on $1"; }
}
# The menu scene counts as reached once its controller took the cover down.
reach_menu='expect-scene setting 30
expect-active AppManager/LoadCanvas/Raycast false 30
expect-active AppManager/LoadCanvas/LoadText false
'
printf 'expect-scene title 5\ntap Canvas/Screen\ntap Canvas/Screen\nexpect-scene create 30\nexpect-active AppManager/LoadCanvas/Raycast false 10\ntype Canvas/NameField %s\n%s' \
  "$name" "$reach_menu" >"$work/first.txt"
play "$work/first.txt"
grep -q "新規登録に成功" "$work/out.txt" || fail "no sign-up on the first start"
"$ctl" "${admin[@]}" rank | grep -q "Lv   1  $name\$" || fail "the new character is not on the board"

# The second start signs in with the stored account and finds the character.
printf 'expect-scene title 5\ntap Canvas/Screen\n%s' "$reach_menu" >"$work/second.txt"
play "$work/second.txt"
grep -q "ログインに成功！" "$work/out.txt" || fail "no log-in on the second start"
if grep -q "新規登録に成功" "$work/out.txt"; then fail "signed up again"; fi
[ ! -e "$work/data/cloud.sqlite3" ] || fail "the embedded store was used"
echo "arena plays on Parse Server"
