#!/usr/bin/env bash
# Redraws the programs' pictures (apps/*/art) and their resource scripts from scripts/artwork.py.
source "$(dirname "$0")/common.sh"
nimbo_need_packages "${NIMBO_ART_PACKAGES[@]}"
/usr/bin/python3 "$NIMBO_ROOT/scripts/artwork.py"
