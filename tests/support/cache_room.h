// Whether the page cache linked in can open a file of FILE_SIZE_LIMIT bytes
// here, for the tests that need one. The desktop's buffer cache reserves the
// whole file's address range up front, which a 32-bit process or a limit on
// address space refuses; the page store takes memory only for the pages read.
#pragma once

// Asks the cache itself: opens such a file, reading nothing, and closes it
// again, so call it while no file is open. Where the cache refuses, it has
// said "Out of memory" on standard error.
bool cache_has_room_for_largest_file();
