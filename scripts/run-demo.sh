#!/usr/bin/env bash
# make run: the virtual controller with its terminal preview, and a demo sender.
set -euo pipefail
build=${1:?build folder}
echo "The virtual controller is not built yet."
