#!/usr/bin/env bash
# Pelk opens a block device (a disk image on a loop device) and shows what
# pelk_snapshot renders for the image file itself: its start, and its end,
# which shows the device's size measured. As root, where a loop device can be
# had; elsewhere skipped (status 77).
# Usage: block_device.sh PELK SNAPSHOT
set -euo pipefail
PELK=$1 SNAPSHOT=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

[ "$(id -u)" -eq 0 ] || { echo "skipped: not root, so no loop device can be made"; exit 77; }
command -v losetup >/dev/null || { echo "skipped: no losetup"; exit 77; }
start_xvfb
cd "$tmp"
bash "$here/fixtures.sh"
mkdir image
# Three pages and five sectors: a device is of whole sectors, and so its last
# page is a part.
cat noise.bin noise.bin | head -c $((3 * 65536 + 5 * 512)) >image/disk.img
loop=$(losetup --find --show --read-only image/disk.img 2>losetup.log) ||
  { echo "skipped: no loop device here: $(cat losetup.log)"; exit 77; }
# Held open here, the device detaches itself once its last opener closes it,
# however the test ends.
exec 4<"$loop"
losetup --detach "$loop"
ln -s "$loop" disk.img
(cd image && "$SNAPSHOT" disk.img ../end.expected.png ../start.expected.png end)

start_pelk disk.img
expect_frame start.expected.png "the start view"
xdotool key End
expect_frame end.expected.png "End"
xdotool key Escape
expect_normal_quit
