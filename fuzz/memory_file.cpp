/*
 * Serves a stdio stream from a MemoryFile through fopencookie; the read and seek callbacks share
 * its position and look up the size afresh, so a resize between calls takes effect at the next
 * one.
 */
#include "fuzz/memory_file.h"

#include "core/cache/cache.h"

#include <cstring>
#include <sys/types.h>

namespace {

ssize_t memory_read(void* cookie, char* buffer, size_t size)
{
    auto* file = static_cast<MemoryFile*>(cookie);
    // Logged before the end test, so a read that yields nothing is logged too, with the size asked
    // for.
    file->reads.push_back({file->position, size});
    if (file->position >= file->bytes.size())
        return 0;
    const size_t left = size_t(file->bytes.size() - file->position);
    const size_t count = size < left ? size : left;
    std::memcpy(buffer, file->bytes.data() + file->position, count);
    file->position += count;
    return ssize_t(count);
}

int memory_seek(void* cookie, off64_t* offset, int whence)
{
    auto* file = static_cast<MemoryFile*>(cookie);
    int64_t base = 0;
    if (whence == SEEK_CUR)
        base = int64_t(file->position);
    else if (whence == SEEK_END)
        base = int64_t(file->bytes.size());
    const int64_t target = base + *offset;
    if (target < 0)
        return -1;
    file->position = uint64_t(target);
    *offset = target;
    return 0;
}

} // namespace

FILE* memory_file_open(MemoryFile* file)
{
    const cookie_io_functions_t functions = {memory_read, nullptr, memory_seek, nullptr};
    FILE* stream = fopencookie(file, "rb", functions);
    // The stream keeps using this buffer, so the MemoryFile must outlive it and stream_buffer must
    // not be resized meanwhile.
    file->stream_buffer.resize(PAGE_SIZE);
    if (stream)
        std::setvbuf(stream, file->stream_buffer.data(), _IOFBF, PAGE_SIZE);
    return stream;
}
