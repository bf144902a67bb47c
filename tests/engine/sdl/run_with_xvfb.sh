#!/usr/bin/env bash
# Runs a program on a virtual display of its own. Xvfb chooses a free display number itself
# (-displayfd), so tests running side by side never meet. Exits 77 (skipped) without Xvfb.
set -u
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "window test skipped: Xvfb is not installed (tools/setup installs the xvfb package)"
  exit 77
fi
numberFile=$(mktemp)
trap 'rm -f "$numberFile"' EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$numberFile" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$numberFile" ] && break
  if ! kill -0 "$xvfb" 2>/dev/null; then
    echo "window test: Xvfb did not start"
    exit 1
  fi
  sleep 0.1
done
display=$(head -n1 "$numberFile")
if [ -z "$display" ]; then
  echo "window test: Xvfb gave no display number"
  kill "$xvfb" 2>/dev/null
  exit 1
fi
DISPLAY=":$display" SDL_VIDEODRIVER=x11 "$@"
status=$?
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
exit $status
