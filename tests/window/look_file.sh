#!/usr/bin/env bash
# Writes look.bin into the current directory: a sparse file of 4 GiB, shown
# as its first 0xFFF00000 bytes, with 272 bytes of seeded noise across the
# start of every eighth page, so that a page read again shows whether it came
# back right, bytes of the page before it included.
set -euo pipefail
truncate -s 4G look.bin
perl -e 'srand 27; open my $file, "+<", "look.bin" or die "look.bin: $!";
  for (my $page = 8; $page < 0xFFF00000 / 65536; $page += 8) {
    seek $file, $page * 65536 - 136, 0; print $file map({ chr int rand 256 } 1 .. 272);
  }
  close $file or die "look.bin: $!"'
