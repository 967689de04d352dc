#!/usr/bin/env bash
# Builds a preset (default: debug) and runs the whole test suite with CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-debug}
bash scripts/install-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset"
