#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A Debian 12 (amd64, with arm64 as a foreign architecture) chroot made with mmdebstrap and kept
# under $XDG_CACHE_HOME/quorvex-arm64 (default ~/.cache), reused by every clone. Packages go into
# the chroot, never onto the machine: the machine only gains mmdebstrap.
#
#   scripts/debian-chroot.sh make [PACKAGE...]
#       Makes the chroot when there is none and installs the PACKAGEs that it lacks (name or
#       name:arm64); they stay in it for the next runs.
#   scripts/debian-chroot.sh run [--bind DIR[:INSIDE]]... [--] COMMAND [ARG...]
#       Runs COMMAND as root in a throwaway copy of the chroot (an overlay), with /proc, /sys (read
#       only), a /dev of its own (null, zero, full, random, urandom, tty, a private devpts for
#       ptys, /dev/shm), /tmp, the machine's resolv.conf and trusted certificates, and each DIR
#       bound at INSIDE (default the same path), in a clean environment (HOME, TERM, LANG and
#       PATH only). Whatever COMMAND changes in the chroot is gone afterwards; the bound folders
#       keep their changes. Exits with COMMAND's status; a TERM or INT ends the run.
#   scripts/debian-chroot.sh path
#       Prints the chroot's folder.
#   scripts/debian-chroot.sh --clean
#       Removes the chroot and its cache folder.
#
# Every mount lives in a mount namespace of the run's own and every process in a PID namespace of
# its own: when COMMAND ends, the kernel ends whatever it left running and drops the mounts, so
# nothing stays mounted or running on the machine, also after a kill. A run holds the chroot's
# lock shared; make (when it installs) and --clean hold it alone, so they wait for the runs.
set -euo pipefail

cache=${XDG_CACHE_HOME:-$HOME/.cache}/quorvex-arm64
root=$cache/root
lock=$cache/lock
mirror=http://deb.debian.org
here=$(cd "$(dirname "$0")" && pwd)

usage() {
  sed -n '3,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//' >&2
  exit 2
}

need_root() {
  if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || { echo "debian-chroot: needs root or sudo" >&2; exit 1; }
    exec sudo --preserve-env=XDG_CACHE_HOME HOME="$HOME" "$0" "$@"
  fi
}

# Runs "$@" with fd 9 locked (flock options in $lock_mode), without passing fd 9 on.
with_lock() {
  local mode=$1
  shift
  mkdir -p "$cache"
  exec 9>>"$lock"
  flock "$mode" -w 7200 9 || { echo "debian-chroot: $lock stays locked" >&2; exit 1; }
  "$@" 9>&-
}

# Inside the namespaces (PID 1 there): mounts the chroot's file systems under $1 and runs the
# rest in it. Called back by "enter".
mounted_run() {
  local top=$1 binds=$2
  shift 2
  mount -t proc proc "$top/proc"
  mount --bind -o ro /sys "$top/sys"
  mount -o remount,bind,ro "$top/sys"
  mount -t tmpfs -o mode=755,size=64m dev "$top/dev"
  local node
  for node in null zero full random urandom tty; do
    touch "$top/dev/$node"
    mount --bind "/dev/$node" "$top/dev/$node"
  done
  mkdir -p "$top/dev/pts" "$top/dev/shm"
  mount -t devpts -o newinstance,ptmxmode=0666,mode=620,gid=5 devpts "$top/dev/pts"
  ln -s pts/ptmx "$top/dev/ptmx"
  ln -s /proc/self/fd "$top/dev/fd"
  ln -s /proc/self/fd/0 "$top/dev/stdin"
  ln -s /proc/self/fd/1 "$top/dev/stdout"
  ln -s /proc/self/fd/2 "$top/dev/stderr"
  mount -t tmpfs -o mode=1777 shm "$top/dev/shm"
  mount -t tmpfs -o mode=1777 tmp "$top/tmp"
  if [[ -f /etc/resolv.conf ]]; then
    rm -f "$top/etc/resolv.conf"
    cp -L /etc/resolv.conf "$top/etc/resolv.conf"
  fi
  # The certificate authorities that the machine trusts (a proxy's own among them), for npm.
  local bundle=etc/ssl/certs/ca-certificates.crt
  if [[ -f /$bundle && -f $top/$bundle ]]; then
    mount --bind -o ro "/$bundle" "$top/$bundle"
  fi
  local bind outside inside
  while IFS= read -r bind; do
    [[ -n $bind ]] || continue
    outside=${bind%%:*}
    inside=${bind#*:}
    mkdir -p "$top$inside"
    mount --bind "$outside" "$top$inside"
  done <<<"$binds"
  # The command's own exit status, not PID 1's death by a signal, is what the caller sees.
  set +e
  chroot "$top" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
  exit $?
}

# enter TOP BINDS COMMAND...: runs COMMAND in the chroot at TOP inside new namespaces.
enter() {
  unshare --mount --pid --fork --kill-child --propagation private \
    "$BASH" "$here/debian-chroot.sh" __mounted "$@"
}

make_root() {
  [[ -d $root ]] && return 0
  "$here/apt-install.sh" mmdebstrap
  echo "making the Debian 12 chroot in $root"
  rm -rf "$root.new"
  mmdebstrap --mode=root --variant=apt --architectures=amd64,arm64 \
    --aptopt='Acquire::Retries "3"' --dpkgopt='path-exclude=/usr/share/doc/*' \
    --dpkgopt='path-include=/usr/share/doc/*/copyright' --include=ca-certificates \
    bookworm "$root.new" \
    "deb $mirror/debian bookworm main" "deb $mirror/debian bookworm-updates main" \
    "deb $mirror/debian-security bookworm-security main"
  mv "$root.new" "$root"
}

missing_in_root() {
  local p
  for p in "$@"; do
    chroot "$root" dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
      echo "$p"
  done
}

install_in_root() {
  make_root
  local missing
  mapfile -t missing < <(missing_in_root "$@")
  ((${#missing[@]})) || return 0
  echo "installing in the chroot: ${missing[*]}"
  # apt's lines go to a log, shown when it fails.
  if ! enter "$root" "" /bin/sh -c 'apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@" &&
    apt-get clean' sh "${missing[@]}" >"$cache/apt.log" 2>&1; then
    tail -30 "$cache/apt.log" >&2
    echo "debian-chroot: apt-get could not install the packages (log: $cache/apt.log)" >&2
    exit 1
  fi
}

cmd_make() {
  if [[ -d $root ]]; then
    local missing
    mapfile -t missing < <(missing_in_root "$@")
    ((${#missing[@]})) || return 0
  fi
  with_lock -x install_in_root "$@"
}

overlay_run() {
  [[ -d $root ]] || { echo "debian-chroot: no chroot yet: $0 make" >&2; exit 1; }
  # Global, for the traps that end the run and remove its overlay however the script ends.
  scratch=$(mktemp -d "$cache/run.XXXXXX")
  mkdir "$scratch/upper" "$scratch/work" "$scratch/top"
  # The overlay is mounted inside the namespaces too. A killed unshare takes its namespaces, and
  # with them every process of the run, along (--kill-child).
  unshare --mount --pid --fork --kill-child --propagation private "$BASH" -c '
    set -e
    mount -t overlay overlay -o lowerdir="$1",upperdir="$2/upper",workdir="$2/work" "$2/top"
    shift 2
    exec "$BASH" "$@"' sh "$root" "$scratch" "$here/debian-chroot.sh" __mounted "$scratch/top" \
    "$@" <&0 &
  run_pid=$!
  trap '{ kill -KILL $run_pid && wait $run_pid; } 2>/dev/null || true; rm -rf "$scratch"' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  local status=0
  wait $run_pid || status=$?
  return $status
}

cmd_run() {
  local binds="" b
  while (($#)); do
    case $1 in
      --bind)
        b=${2:?"--bind needs a folder"}
        [[ $b == *:* ]] || b=$b:$b
        [[ -d ${b%%:*} ]] || { echo "debian-chroot: no folder ${b%%:*}" >&2; exit 2; }
        b=$(cd "${b%%:*}" && pwd):${b#*:}
        binds+=$b$'\n'
        shift 2
        ;;
      --) shift; break ;;
      -*) usage ;;
      *) break ;;
    esac
  done
  (($#)) || usage
  with_lock -s overlay_run "$binds" "$@"
}

cmd_clean() {
  [[ -d $cache ]] || return 0
  with_lock -x rm -rf "$root" "$root.new" "$cache"/run.*
  rm -rf "$cache"
}

case ${1:-} in
  __mounted) shift; mounted_run "$@" ;;
  make) need_root "$@"; shift; cmd_make "$@" ;;
  run) need_root "$@"; shift; cmd_run "$@" ;;
  path) echo "$root" ;;
  --clean) need_root "$@"; cmd_clean ;;
  *) usage ;;
esac
