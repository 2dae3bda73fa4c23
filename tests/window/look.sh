#!/usr/bin/env bash
# A look through a whole 4 GiB file at the widest width and back in Pelk's
# window (look.txt, look_file.sh), with Pelk alone in a memory cgroup of 384
# MiB without swap: it is not killed, every picture on the way is the one
# pelk_snapshot renders, and it quits normally at the end. Prints Pelk's peak
# memory and the cgroup's. Each key goes after the frame of the one before;
# the widening keys go 24 at a time with Shift held down through the batch,
# 50 events, which SDL 1.2's queue of 128 holds, 5 ms apart (sdl12-compat
# loses some of a faster run), by the two keys that type ">" by turns, for
# SDL takes a key's release and press again within 2 ms for the X server's
# own repeat. Shift goes down once a batch rather than once a key: the
# widening's 8160 keys are most of the look's time. Skipped (status 77) where no such cgroup can be made: not root,
# or no memory controller to limit a cgroup of its own with; and under
# scripts/test-arch's emulator, whose own memory the cgroup would hold as
# well, and where the look would take many minutes.
# Usage: look.sh PELK SNAPSHOT WINDOW_SHOWS   (window_shows.cpp)
set -euo pipefail
PELK=$1 SNAPSHOT=$2 SHOWS=$3
here=$(cd "$(dirname "$0")" && pwd)
limit=$((384 << 20))
cgroup= snapshot_pid=
. "$here/lib.sh"

look_finish() {
  local status=$?
  [ -z "$snapshot_pid" ] || kill "$snapshot_pid" 2>/dev/null || true
  [ -z "$pelk_pid" ] || { kill "$pelk_pid" 2>/dev/null || true; wait "$pelk_pid" 2>/dev/null || true; }
  pelk_pid=
  [ -z "$cgroup" ] || rmdir "$cgroup" 2>/dev/null || true
  # finish takes the status from $?.
  if (exit "$status"); then finish; else finish; fi
}
trap look_finish EXIT

# Makes the cgroup (sets cgroup and the names of its files), or says why it
# cannot be had. cgroup v2 makes it below the top, whose children may take
# the memory controller; cgroup v1 below the test's own memory cgroup.
make_cgroup() {
  [ "$(id -u)" -eq 0 ] || { echo "skipped: not root, so no memory cgroup can be made"; return 1; }
  local top=/sys/fs/cgroup own
  if [ -f $top/cgroup.controllers ]; then
    grep -qw memory $top/cgroup.controllers ||
      { echo "skipped: cgroup v2 without the memory controller"; return 1; }
    grep -qw memory $top/cgroup.subtree_control || echo +memory >$top/cgroup.subtree_control 2>/dev/null ||
      { echo "skipped: cgroup v2 does not give its memory controller to new cgroups here"; return 1; }
    cgroup=$top/pelk-look-$$ limit_file=memory.max swap_file=memory.swap.max peak_file=memory.peak
  elif [ -d $top/memory ]; then
    own=$(awk -F: '$2 == "memory" {print $3}' /proc/self/cgroup)
    cgroup=$top/memory$own/pelk-look-$$ limit_file=memory.limit_in_bytes swap_file=memory.memsw.limit_in_bytes
    peak_file=memory.max_usage_in_bytes
  else
    echo "skipped: no memory controller, of cgroup v2 or v1"
    return 1
  fi
  mkdir "$cgroup" || { cgroup=; echo "skipped: cannot make a cgroup here"; return 1; }
  echo "$limit" >"$cgroup/$limit_file"
  # Without swap: in v2 none at all, in v1 memory and swap together.
  if [ -f "$cgroup/$swap_file" ]; then
    [ "$swap_file" = memory.swap.max ] && echo 0 >"$cgroup/$swap_file" || echo "$limit" >"$cgroup/$swap_file"
  elif [ -n "$(tail -n +2 /proc/swaps)" ]; then
    echo "skipped: the system has swap, and the cgroup cannot keep Pelk from it"
    return 1
  fi
}
[ -z "${QEMU_LD_PREFIX:-}" ] || { echo "skipped: Pelk runs under an emulator here"; exit 77; }
make_cgroup || exit 77

# Pelk, started by start_pelk, moves into the cgroup, alone, then runs.
cat >"$tmp/in_cgroup" <<EOF
#!/bin/sh
echo \$\$ >"$cgroup/cgroup.procs" && exec "$PELK" "\$@"
EOF
chmod +x "$tmp/in_cgroup"
PELK=$tmp/in_cgroup PELK_TIMEOUT=600

start_xvfb
cd "$tmp"
bash "$here/look_file.sh"

# The keys as xdotool names them (">" by the raw keycodes of its two keys),
# and the pictures: one after each key, but after every 24th while widening.
# n.png is the picture after the nth check.
# pelk_snapshot renders those of the widening first, then the others while
# Pelk widens: keys are the widening's keys, later the others' too.
declare -A xdotool_key=([down]=Down [left]=Left [pgdn]=Next [pgup]=Prior)
greater=(60 94)
keys=() batches=() widening=(0.png) later=() widening_keys=0
while read -r count key; do
  for i in $(seq "$count"); do
    if [ "$key" = ">" ]; then keys+=("${greater[i % 2]}"); else keys+=("${xdotool_key[$key]}"); fi
    later+=("$key")
    [ "$key" != ">" ] || { widening+=("$key"); widening_keys=${#keys[@]}; }
    if [ "$key" != ">" ] || [ $((i % 24)) -eq 0 ] || [ "$i" -eq "$count" ]; then
      batches+=("${#keys[@]}")
      if [ "$key" = ">" ]; then widening+=("${#batches[@]}.png"); else later+=("${#batches[@]}.png"); fi
    fi
  done
done < <(grep -v '^#' "$here/look.txt")
"$SNAPSHOT" look.bin widened.png "${widening[@]}"
"$SNAPSHOT" look.bin end.png "${later[@]}" &
snapshot_pid=$!

cgroup_peak() { echo "$(($(cat "$cgroup/$peak_file" 2>/dev/null || echo 0) >> 20)) MiB"; }

# Whether the window shows the picture within 10 s, while Pelk runs.
shows() { # PICTURE LABEL
  local said status=0
  said=$("$SHOWS" "$window" "$1" 10) && return 0
  if ! kill -0 "$pelk_pid" 2>/dev/null; then
    wait "$pelk_pid" || status=$?
    pelk_pid=
    echo "FAIL $2: Pelk ended, status $status$([ "$status" -ne 137 ] || echo ", killed: over the cgroup's limit")," \
      "the cgroup's peak $(cgroup_peak); stderr:"
    cat stderr
  else
    echo "FAIL $2: not $tmp/$1: $said"
  fi
  return 1
}

start_pelk look.bin
shows 0.png "the start view"
pid=$(cat "$cgroup/cgroup.procs")
done_keys=0 widened=
for n in "${!batches[@]}"; do
  batch=("${keys[@]:done_keys:batches[n] - done_keys}")
  if [ "$done_keys" -lt "$widening_keys" ]; then
    xdotool keydown shift key --delay 5 "${batch[@]}" keyup shift
  else
    if [ -z "$widened" ]; then
      widened=$SECONDS
      wait "$snapshot_pid"
    fi
    xdotool key --delay 5 "${batch[@]}"
  fi
  done_keys=${batches[n]}
  shows "$((n + 1)).png" "after key $done_keys of ${#keys[@]} (${keys[done_keys - 1]})"
done
echo "$done_keys keys, $SECONDS s from the start of the test, $widened s to the end of the widening"
peak_rss=$(awk '/^VmHWM:/ {print int($2 / 1024)}' "/proc/$pid/status")
xdotool key Escape
expect_normal_quit
echo "Pelk's peak memory through the look: $peak_rss MiB; the cgroup's peak, the file's page cache included: $(cgroup_peak) of $((limit >> 20)) MiB"
