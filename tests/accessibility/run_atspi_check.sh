#!/bin/sh
# Runs atspi_walkthrough.py against the built program on a virtual X display
# with its own session bus and accessibility bus. Exits 77 (skipped) when the
# virtual display, the session bus or the Python accessibility bindings are
# missing.
#
#   tests/accessibility/run_atspi_check.sh build/program/parlenta
set -u
here=$(cd "$(dirname "$0")" && pwd)
program=${1:?usage: run_atspi_check.sh PROGRAM}

for tool in xvfb-run Xvfb dbus-run-session; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is not installed"
        exit 77
    fi
done
if ! /usr/bin/python3 -c 'import pyatspi' >/dev/null 2>&1; then
    echo "skipped: python3-pyatspi is not installed"
    exit 77
fi

exec dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
    /usr/bin/python3 "$here/atspi_walkthrough.py" "$program"
