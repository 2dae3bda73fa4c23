// glibc's fopencookie, unbuffered so that nothing is read ahead; glibc then
// asks the cookie for one byte per call.
#include "tests/support/file_cookie.h"

FILE* cookie_open(CookieFile& file)
{
    FILE* stream = fopencookie(&file, "r", {cookie_read, nullptr, cookie_seek, cookie_close});
    if (stream)
        setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
}
