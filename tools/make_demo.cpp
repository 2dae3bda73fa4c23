// make_demo: writes Pelk's demo file, pictures in several formats at the
// offsets that the README lists.
#include "tools/demo.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: make_demo OUT\n", stderr);
        return 1;
    }
    const std::vector<uint8_t> file = demo_file(demo_sections());
    FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    if (std::fclose(out) != 0 || !written) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
