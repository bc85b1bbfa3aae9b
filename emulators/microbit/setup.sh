#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what the emulated micro:bit needs: Node.js with npm, and the pinned MicroPython
# WebAssembly package from package-lock.json. Node.js and npm already on the machine are used as
# they are; Debian's nodejs and npm are installed only where `node` is missing, since Debian's npm
# conflicts with Node.js packages from elsewhere. Quick when everything is in place.
set -euo pipefail
cd "$(dirname "$0")"

if ! command -v node >/dev/null; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: nodejs npm"
  # dpkg's lock, held by another installation, is waited for 5 minutes at most.
  apt=($sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300)
  if ! "${apt[@]}" update -qq ||
    ! "${apt[@]}" install -y -qq --no-install-recommends nodejs npm
  then
    echo "setup.sh: apt-get could not install nodejs and npm (see above; dpkg's lock is" \
      "waited for 300 s)" >&2
    exit 1
  fi
fi
if ! command -v npm >/dev/null; then
  echo "node is here but npm is not; install the npm that belongs to this Node.js" >&2
  exit 1
fi

# npm ci leaves its own copy of the lock in node_modules; the same lock means nothing to do.
installed=node_modules/.package-lock.json
if [ -f "$installed" ] && [ -f node_modules/@micropython/micropython-webassembly-pyscript/micropython.mjs ] &&
  node -e '
    const fs = require("fs");
    const strip = (file) => { const lock = JSON.parse(fs.readFileSync(file, "utf8"));
      return JSON.stringify(Object.entries(lock.packages).filter(([path]) => path !== "")); };
    process.exit(strip(process.argv[1]) === strip(process.argv[2]) ? 0 : 1);
  ' package-lock.json "$installed"; then
  exit 0
fi
npm ci --no-audit --no-fund --loglevel=error
