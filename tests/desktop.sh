#!/bin/sh
# Runs a test on the desktop (X server and sound server) CTest gave it for its turn:
# scripts/test.sh starts them and describes each in $ZELOMAR_DESKTOPS/<id>.env. Without
# them, the test runs on the display and sound server it inherits.
group=${CTEST_RESOURCE_GROUP_0_DESKTOPS:-}
id=${group#id:}
id=${id%%,*}
if [ -n "$id" ] && [ -n "${ZELOMAR_DESKTOPS:-}" ] && [ -f "$ZELOMAR_DESKTOPS/$id.env" ]; then
    . "$ZELOMAR_DESKTOPS/$id.env"
fi
exec "$@"
