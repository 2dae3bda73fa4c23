#!/usr/bin/env bash
# Writes the files of sequences.txt into the current directory.
set -euo pipefail
# Seeded noise, a ramp through every byte value, then zeros: 100000 bytes.
perl -e 'srand 7; print map({ chr int rand 256 } 1 .. 60000), map({ chr $_ % 256 } 0 .. 29999), "\0" x 10000' >noise.bin
# Shorter than one page: blank rows and dimmed offsets below the end.
head -c 3000 noise.bin >small.bin
# Offsets past 0xFFFFFF use the seven-digit address column.
truncate -s 20M sparse.bin
# More than 15 characters: the status line shortens the name.
cp small.bin a_rather_long_name.bin
