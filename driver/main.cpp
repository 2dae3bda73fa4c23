// Pelk: shows the bytes of one file as pixel graphics.
#include "core/cache/cache.h"
#include "core/formats/formats.h"
#include "core/render/chrome.h"
#include "core/viewer/viewer.h"
#include "driver/banner.h"
#include "platform/sdl/platform.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens the file read-only. A FIFO must not block the open and a directory
// must not be taken for an empty file, so the open does not wait and anything
// but a regular file or a block device (a disk image) is refused, with the
// usual "NAME: reason" report. Character devices, FIFOs and sockets have no
// errno text that is true of them all, hence a reason of Pelk's own.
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

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        print_banner();
        std::fprintf(stderr, "\nusage: %s filename\n", argc > 0 && argv[0] ? argv[0] : "pelk");
        return 1;
    }
    const char* name = argv[1];
    spread_init();
    if (platform_init())
        return 1;
    cache_file = open_viewable(name);
    if (!cache_file)
        return 1;
    if (cache_open())
        return 1;
    if (video_open(name))
        return 1;
    draw_fixed_chrome(name);
    viewer_run();

    video_present();
    cache_close();
    platform_quit();
    std::fputs("\n", stderr);
    print_banner();
    return 0;
}
