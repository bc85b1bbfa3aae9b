#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that building, running and testing need, when any is missing: what
# running needs (scripts/install-run-deps.sh) and the sets "test" and "fuzz" of
# scripts/packages.list (the test, benchmark and fuzzing toolchain, and the tools that check the
# installed tree and the Debian package, a real browser for the phone's page).
set -euo pipefail
here=$(dirname "$0")
list=$("$here/package-list.sh" test fuzz)
mapfile -t packages <<<"$list"
exec "$here/install-run-deps.sh" "${packages[@]}"
