#!/bin/bash
# Installs what is missing, builds, and runs the batch report on the example table.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build
exec build/tools/chisq-report examples/worked.tbl
