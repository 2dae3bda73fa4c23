#include "driver/system.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void system_start(int*, char***) {}

int system_end(int status) { return status; }

// A FIFO must not block the open and a directory must not be taken for an
// empty file, so the open does not wait and anything but a regular file or a
// block device (a disk image) is refused, with the usual "NAME: reason"
// report. Character devices, FIFOs and sockets have no errno text that is
// true of them all, hence a reason of Pelk's own.
FILE* open_viewable(const char* name)
{
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::perror(name);
        return nullptr;
    }
    struct stat info;
    int error = 0;
    if (fstat(fd, &info) != 0)
        error = errno;
    else if (S_ISDIR(info.st_mode))
        error = EISDIR;
    else if (!S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode)) {
        close(fd);
        std::fprintf(stderr, "%s: Not a regular file or block device\n", name);
        return nullptr;
    }
    FILE* file = error ? nullptr : fdopen(fd, "rb");
    if (!file) {
        if (!error)
            error = errno;
        close(fd);
        errno = error;
        std::perror(name);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return file;
}
