#include "tests/support/cache_room.h"

#include "core/cache/cache.h"
#include "tests/support/file_cookie.h"

bool cache_has_room_for_largest_file()
{
    CookieFile file;
    file.reported_size = FILE_SIZE_LIMIT;
    cache_file = cookie_open(file);
    // A cache that fails to open has closed the file itself.
    if (!cache_file || cache_open())
        return false;
    cache_close();
    return true;
}
