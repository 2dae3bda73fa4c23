// The Windows C runtime has no stream of the program's own making, so the
// stream calls the page cache makes are wrapped at link time (see
// tests/CMakeLists.txt): on a stream of cookie_open they go to its
// CookieFile, on any other to the C runtime.
#include "tests/support/file_cookie.h"

#include <utility>

namespace {

// A stand-in FILE that only its address identifies; the C runtime never sees it.
std::vector<std::pair<FILE*, CookieFile*>> streams;

CookieFile* cookie_of(FILE* stream)
{
    for (const auto& [known, file] : streams)
        if (known == stream)
            return file;
    return nullptr;
}

} // namespace

FILE* cookie_open(CookieFile& file)
{
    FILE* stream = new FILE{};
    streams.emplace_back(stream, &file);
    return stream;
}

extern "C" {

size_t __real_fread(void*, size_t, size_t, FILE*);
int __real_fseeko64(FILE*, int64_t, int);
int64_t __real_ftello64(FILE*);
int __real_fclose(FILE*);
void __real_clearerr(FILE*);

size_t __wrap_fread(void* buffer, size_t size, size_t count, FILE* stream)
{
    CookieFile* file = cookie_of(stream);
    if (!file)
        return __real_fread(buffer, size, count, stream);
    if (size == 0 || count == 0)
        return 0;
    const ssize_t got = cookie_read(file, static_cast<char*>(buffer), size * count);
    return got < 0 ? 0 : size_t(got) / size;
}

int __wrap_fseeko64(FILE* stream, int64_t offset, int whence)
{
    CookieFile* file = cookie_of(stream);
    return file ? cookie_seek(file, &offset, whence) : __real_fseeko64(stream, offset, whence);
}

int64_t __wrap_ftello64(FILE* stream)
{
    CookieFile* file = cookie_of(stream);
    return file ? int64_t(file->position) : __real_ftello64(stream);
}

int __wrap_fclose(FILE* stream)
{
    CookieFile* file = cookie_of(stream);
    if (!file)
        return __real_fclose(stream);
    std::erase(streams, std::pair{stream, file});
    delete stream;
    return cookie_close(file);
}

void __wrap_clearerr(FILE* stream)
{
    if (!cookie_of(stream))
        __real_clearerr(stream);
}

} // extern "C"
