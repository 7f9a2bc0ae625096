#!/usr/bin/env bash
# Installs what is missing, builds, and starts the ORVAN standalone app.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/setup.sh" "$root/build" --target ORVAN_Standalone
exec "$root/build/ORVAN_artefacts/Release/Standalone/ORVAN" "$@"
