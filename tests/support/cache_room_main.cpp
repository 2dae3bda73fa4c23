// For the shell tests: status 0 where the program's cache can open a file of
// the size limit, 1 where it cannot.
#include "tests/support/cache_room.h"

int main() { return cache_has_room_for_largest_file() ? 0 : 1; }
