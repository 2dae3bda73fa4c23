// A FILE* over bytes in memory that logs its reads, so that tests count the
// reads of the page cache page by page. The stream reads nothing ahead, and
// the calls that follow one another after a seek are logged as one read of
// all the bytes asked for. How the stream is made differs by C library (see
// file_cookie_glibc.cpp and file_cookie_windows.cpp); the build links one.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/types.h>
#include <vector>

struct CookieRead {
    uint64_t position;
    size_t length;
    bool operator==(const CookieRead&) const = default;
};

struct CookieFile {
    // The file's content; a test may shrink or grow it while the file is open.
    std::vector<uint8_t> bytes;
    // When non-zero, the size that seeking to the end reports instead of the
    // content's, for files far too large to hold.
    uint64_t reported_size = 0;
    // Bytes the reads deliver in all before every further read fails; -1 for
    // no limit, 0 for a file whose every read fails.
    int64_t read_budget = -1;
    uint64_t position = 0;
    bool seeked = true;
    std::vector<CookieRead> reads;
    bool closed = false;

    uint64_t size() const { return reported_size ? reported_size : bytes.size(); }
};

inline ssize_t cookie_read(void* cookie, char* buffer, size_t length)
{
    CookieFile& file = *static_cast<CookieFile*>(cookie);
    if (!file.seeked && !file.reads.empty() && file.reads.back().position + file.reads.back().length == file.position)
        file.reads.back().length += length;
    else
        file.reads.push_back({file.position, length});
    file.seeked = false;
    if (file.read_budget == 0)
        return -1;
    size_t n = file.position < file.bytes.size() ? file.bytes.size() - size_t(file.position) : 0;
    if (n > length)
        n = length;
    if (file.read_budget > 0 && n > uint64_t(file.read_budget))
        n = size_t(file.read_budget);
    if (n > 0)
        std::memcpy(buffer, file.bytes.data() + file.position, n);
    if (file.read_budget > 0)
        file.read_budget -= int64_t(n);
    file.position += n;
    return ssize_t(n);
}

inline int cookie_seek(void* cookie, int64_t* offset, int whence)
{
    CookieFile& file = *static_cast<CookieFile*>(cookie);
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(file.position) : int64_t(file.size());
    const int64_t target = base + *offset;
    if (target < 0)
        return -1;
    file.position = uint64_t(target);
    file.seeked = true;
    *offset = target;
    return 0;
}

inline int cookie_close(void* cookie)
{
    static_cast<CookieFile*>(cookie)->closed = true;
    return 0;
}

// The stream reads file, which must outlive it.
FILE* cookie_open(CookieFile& file);
