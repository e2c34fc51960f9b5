#!/usr/bin/env bash
# The installed program's own update check, started as a user starts it, for scripts/install-check.
# Runs inside a root, under a virtual display and a private session bus, beside
# tray-stand-in.py in the same folder:
#
#   tray-update-check.sh LOG
#
# Starts `cobaltine --demo` (simulated devices: no device of this machine is opened) with its log
# in LOG and the stand-in tray host, picks "Check for Updates…" in its tray icon's menu (in
# English, the language of the root's C.UTF-8 locale), confirms the question that follows with
# Return (its default button, "Check"), and waits at most 60 seconds for the check's outcome in
# the log. The check of a feed that is not the maker's signed
# one ends with a line "update check failed: …", which is printed. The program is then ended with
# SIGTERM and must end with status 0. Exits non-zero, naming the step, where one fails.
set -u
log="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
host_log="$(mktemp)"
program=""
python3 "$here/tray-stand-in.py" watch >"$host_log" 2>&1 &
host=$!
trap 'kill "$host" 2>/dev/null; [ -z "$program" ] || kill "$program" 2>/dev/null; rm -f "$host_log"' EXIT

fail() {
  echo "--- the program's log"; cat "$log"; echo "--- the tray host's log"; cat "$host_log"
  echo "$*"
  exit 1
}
# wait_for <file> <pattern> <tenths of a second>
wait_for() {
  local _
  for _ in $(seq "$3"); do
    grep -q -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

wait_for "$host_log" "^watching" 100 || fail "the stand-in tray host did not start"
COBALTINE_LOG=stderr cobaltine --demo >"$log" 2>&1 &
program=$!
wait_for "$host_log" "^registered" 600 || fail "the program's tray icon did not register"
service="$(awk '/^registered/ { print $2; exit }' "$host_log")"
python3 "$here/tray-stand-in.py" click "$service" "Check for Updates…" ||
  fail "the tray menu has no entry \"Check for Updates…\""
# With no window manager Qt gives the question the keyboard as it opens, so Return goes to it.
if ! timeout 30 xdotool search --sync --onlyvisible --name "^Check for updates now\?$" >/dev/null; then
  fail "the question \"Check for updates now?\" did not open"
fi
xdotool key Return || fail "xdotool could not press Return"
wait_for "$log" "update check failed: " 600 || fail "the check logged no outcome within 60 seconds"
grep -- "update check failed: " "$log"
kill -TERM "$program"
status=0
wait "$program" || status=$?
program=""
[ "$status" -eq 0 ] || fail "the program ended with status $status after SIGTERM"
