#!/usr/bin/env bash
# Installs what is missing, builds into build/ and starts Zelomar.
set -euo pipefail
ZELOMAR_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ZELOMAR_ROOT/scripts/setup.sh"

zelomar_install "${ZELOMAR_PACKAGES[@]}"
zelomar_build "$ZELOMAR_ROOT/build" -DCMAKE_BUILD_TYPE=Release -DZELOMAR_TESTS=OFF
exec "$ZELOMAR_ROOT/build/zelomar"
