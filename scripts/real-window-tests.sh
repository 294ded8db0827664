#!/usr/bin/env bash
# real-window-tests.sh BUILD_DIR: runs the tests that read real windows back
# from the screen, one at a time, on an X server (Xvfb) of their own, so that
# no other test's window covers theirs. Touches BUILD_DIR/real-windows.ready
# once the server is up, and writes the run's JUnit report to
# BUILD_DIR/real-windows.xml.
set -euo pipefail
cd "$1"
rm -f real-windows.ready
exec xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" \
    sh -c 'touch real-windows.ready; exec ctest --output-on-failure --no-tests=error -R "^morvix_gui_tests-real-windows$" --output-junit real-windows.xml'
