#!/usr/bin/env bash
# scripts/run hands the program's own questions (--help, -h, --version) to the program, with no
# display set up for them, and refuses other arguments itself. Run in a copy of the script beside
# stand-ins of the setup, the build and the program, which note how they were called.
#   TestRun.sh SCRIPT
set -uo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts" "$work/build/release/src/app"
cp "$1" "$work/scripts/run"
for stand_in in setup release-build; do
  printf '#!/usr/bin/env bash\necho "%s $*" >>"%s/calls"\n' "$stand_in" "$work" \
    >"$work/scripts/$stand_in"
done
printf '#!/usr/bin/env bash\necho "program $*" >>"%s/calls"\n' "$work" \
  >"$work/build/release/src/app/cobaltine"
chmod +x "$work/scripts/"* "$work/build/release/src/app/cobaltine"
passed=0
failed=0

# run WANTED_STATUS WANTED_CALLS ARGUMENT...: no display, as on a server.
run() {
  local status="$1" calls="$2"
  shift 2
  rm -f "$work/calls"
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM bash "$work/scripts/run" "$@" \
    >/dev/null 2>&1
  local got=$?
  local seen
  seen=""
  [ ! -f "$work/calls" ] || seen="$(tr '\n' ';' <"$work/calls")"
  if [ "$got" = "$status" ] && [ "$seen" = "$calls" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAILED scripts/run %s\n  wanted: %s %s\n  got:    %s %s\n' "$*" "$status" "$calls" \
      "$got" "$seen"
  fi
}

run 0 "setup ;release-build cobaltine;program --help;" --help
run 0 "setup ;release-build cobaltine;program -h;" -h
run 0 "setup ;release-build cobaltine;program --version;" --version
run 0 "setup ;release-build cobaltine;program --demo=all --help;" --demo=all --help
run 0 "setup --display;release-build cobaltine;program --demo=all;" --demo=all
run 2 "" --bogus

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
