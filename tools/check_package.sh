#!/bin/bash
# Tries a lasmira .deb on a clean Debian 12: a minimal system made with
# debootstrap in DIR (kept between runs), the package installed with apt as an
# lasmira-op would, then lasmira-cli from the PATH and the window under Xvfb as
# an unprivileged user (lasmira-op), whose data folder must be seeded from /usr/share.
# Needs root and the Debian mirror. Usage: tools/check_package.sh DEB [DIR]
set -euo pipefail
deb=$(realpath "$1")
root=$(realpath -m "${2:-/var/tmp/lasmira-bookworm}")
[ -f "$deb" ] || { echo "no such package: $1" >&2; exit 2; }

if [ ! -x "$root/usr/bin/apt-get" ]; then
    command -v debootstrap >/dev/null || apt-get install -y debootstrap
    debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian
    cat > "$root/etc/apt/sources.list" <<'LIST'
deb http://deb.debian.org/debian bookworm main
deb http://deb.debian.org/debian bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
LIST
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"
for fs in proc sys dev; do
    mountpoint -q "$root/$fs" || mount --bind "/$fs" "$root/$fs"
done
cleanup() {
    # Whatever the window left running in the chroot (X server, session bus)
    # holds its /dev: stop it before unmounting.
    for p in /proc/[0-9]*; do
        [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && kill "${p#/proc/}" 2>/dev/null
    done
    sleep 1
    for fs in dev sys proc; do umount "$root/$fs" 2>/dev/null || true; done
}
trap cleanup EXIT

in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "$@"; }
as_user() { chroot "$root" su - lasmira-op -c "$1"; }

cp "$deb" "$root/tmp/"
in_root apt-get update -qq
in_root apt-get install -y -qq "./tmp/$(basename "$deb")" xvfb xauth x11-utils
in_root sh -c 'id lasmira-op >/dev/null 2>&1 || useradd -m -s /bin/bash lasmira-op'
as_user 'rm -rf ~/.local/share/lasmira'

status=0
printf 'IN;PU0,0;PD400,0,400,400;PU;\n' > "$root/tmp/square.plt"
if as_user 'lasmira-cli info /tmp/square.plt --json' | grep -q '"liveShapes":1'; then
    echo "ok: lasmira-cli runs from the PATH"
else
    echo "FAILED: lasmira-cli info"; status=1
fi
# The window is up when its top-level shows in the X tree.
tree=$(as_user 'xvfb-run -a sh -c "lasmira & sleep 8; xwininfo -root -tree; kill \$!"' 2>/dev/null || true)
if grep -q '"lasmira": ("lasmira"' <<<"$tree"; then
    echo "ok: the window starts as an unprivileged user"
else
    echo "FAILED: the window did not start"; status=1
fi
if as_user 'test -s ~/.local/share/lasmira/zLayer.lyr && test -s ~/.local/share/lasmira/QXsystem.sys'; then
    echo "ok: the data folder ~/.local/share/lasmira was seeded"
else
    echo "FAILED: no data in ~/.local/share/lasmira"; status=1
fi
exit $status
