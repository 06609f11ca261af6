#!/bin/sh
# Runs atspi_walkthrough.py against the built program on a virtual X display
# with its own session bus and accessibility bus. When the virtual display, the
# session bus or the Python accessibility bindings are missing it says which,
# and fails under CI or is skipped (exit 77) elsewhere.
#
#   tests/accessibility/run_atspi_check.sh build/program/parlenta
set -u
here=$(cd "$(dirname "$0")" && pwd)
program=${1:?usage: run_atspi_check.sh PROGRAM}
missing="$here/../support/missing.sh"

# xvfb-run needs xauth, which the xvfb package only recommends.
for need in xvfb-run:xvfb Xvfb:xvfb xauth:xauth dbus-run-session:dbus-daemon at-spi-bus-launcher:at-spi2-core; do
    tool=${need%%:*}
    if ! command -v "$tool" >/dev/null 2>&1 && [ ! -x "/usr/libexec/$tool" ]; then
        exec sh "$missing" "the program $tool (Debian package ${need#*:})"
    fi
done
if ! /usr/bin/python3 -c 'import pyatspi' >/dev/null 2>&1; then
    exec sh "$missing" "the Python module pyatspi (Debian package python3-pyatspi)"
fi

exec dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
    /usr/bin/python3 "$here/atspi_walkthrough.py" "$program"
