#!/usr/bin/env bash
# Builds the release preset and runs kvad on the example source.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target kvad
mkdir -p build/example
cp examples/sample.c build/example/
./build/release/structogram/kvad build/example/sample.c
