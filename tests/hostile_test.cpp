// Hostile files on the whole viewer: empty, one byte, page-sized, a sparse
// file past 4 GiB, a file cut short while it is shown, a long name of bytes
// past ASCII. Every frame must show exactly the file's bytes and zeros where
// there are none, and the file must come out of a run unchanged.
#include "core/render/chrome.h"
#include "core/render/draw.h"
#include "core/render/views.h"
#include "core/viewer/viewer.h"
#include "tests/support/cache_room.h"
#include "tests/support/open_descriptor.h"
#include "tests/support/program_start.h"
#include "tests/support/view_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace {

using namespace view_test;
namespace fs = std::filesystem;

constexpr uint64_t PAGE = PAGE_SIZE;
constexpr uint8_t MARK = 0xFF;

// Byte ranges [first, second) that hold MARK; the rest of a file is zero.
using Extents = std::vector<std::pair<uint64_t, uint64_t>>;

struct hostile : ViewFixture {
    fs::path directory;
    Extents marks;
    ViewerState state;

    void SetUp() override
    {
        ViewFixture::SetUp();
        std::string pattern = (fs::temp_directory_path() / "pelk-hostile-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory = pattern;
    }

    void TearDown() override
    {
        ViewFixture::TearDown();
        std::error_code ignored;
        fs::remove_all(directory, ignored);
    }

    // A file of size bytes, zero (a hole where the file system allows) but
    // for the marked extents.
    fs::path make_file(const std::string& name, uint64_t size, const Extents& extents)
    {
        const fs::path path = directory / name;
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(ftruncate(fd, off_t(size)), 0);
        const std::vector<uint8_t> block(PAGE, MARK);
        for (const auto& [first, end] : extents)
            for (uint64_t at = first; at < end; at += PAGE) {
                const size_t n = size_t(std::min(end - at, PAGE));
                EXPECT_EQ(pwrite(fd, block.data(), n, off_t(at)), ssize_t(n));
            }
        close(fd);
        return path;
    }

    // Opens the file as the driver does, read-only, and starts the viewer.
    // 1 when the file does not open or the cache cannot take it.
    int open_path(const fs::path& path, const Extents& extents)
    {
        cache_file = std::fopen(path.c_str(), "rb");
        if (!cache_file || cache_open() != 0)
            return 1;
        opened = true;
        marks = extents;
        viewer_start(&state);
        viewer_draw_frame(&state);
        return 0;
    }

    // One turn of the loop: the key's command, then the next frame.
    void press(KeyCode key)
    {
        viewer_apply_key(&state, key);
        ASSERT_LE(state.offset, file_size);
        viewer_draw_frame(&state);
        video_present();
    }

    bool marked(uint64_t i) const
    {
        if (i >= file_size)
            return false;
        for (const auto& [first, end] : marks)
            if (i >= first && i < end)
                return true;
        return false;
    }

    // The view area against the marks. A byte of MARK decodes to the largest
    // value of every format (colour_count - 1), a zero byte to 0. Raw: each
    // pixel shows its byte. Tile: a tile of marked bytes is all the largest
    // value, one without any all 0; a tile cut by the end of the marks shows
    // pixel (0, 0), which every layout takes from the tile's first byte.
    ::testing::AssertionResult view_shows_marks()
    {
        if (mode == MODE_RAW) {
            const RawFormat& format = raw_formats[current_raw_format];
            for (int32_t y = 0; y < VIEW_HEIGHT; ++y)
                for (int32_t x = 0; x < visible(format.width); ++x) {
                    const uint64_t at = state.offset + uint64_t(y) * row_bytes_of(format) + x / format.pixels_per_byte;
                    if (!pixel_is(x, y, marked(at) ? uint8_t(format.colour_count - 1) : 0))
                        return wrong_pixel(x, y);
                }
            return ::testing::AssertionSuccess();
        }
        const TileFormat& format = tile_formats[current_tile_format];
        for (int32_t ty = 0; ty < VIEW_HEIGHT; ty += 8)
            for (int32_t tx = 0; tx < visible(format.width); tx += 8) {
                const uint64_t first = state.offset + uint64_t(ty / 8) * row_bytes_of(format) +
                                       uint64_t(tx / 8) * format.bytes_per_tile;
                uint32_t count = 0;
                for (uint64_t i = first; i < first + format.bytes_per_tile; ++i)
                    count += marked(i);
                for (int32_t y = ty; y < ty + 8; ++y)
                    for (int32_t x = tx; x < tx + 8; ++x) {
                        bool ok;
                        if (count == format.bytes_per_tile)
                            ok = pixel_is(x, y, uint8_t(format.colour_count - 1));
                        else if (count == 0)
                            ok = pixel_is(x, y, 0);
                        else if (x == tx && y == ty && marked(first))
                            ok = memory_pixel(VIEW_X + x, VIEW_Y + y) != 0;
                        else
                            ok = memory_pixel(VIEW_X + x, VIEW_Y + y) != SENTINEL;
                        if (!ok)
                            return wrong_pixel(x, y);
                    }
            }
        return ::testing::AssertionSuccess();
    }

    static int32_t visible(uint32_t width) { return std::min<int32_t>(int32_t(width), VIEW_WIDTH); }
    static bool pixel_is(int32_t x, int32_t y, uint8_t want) { return memory_pixel(VIEW_X + x, VIEW_Y + y) == want; }

    ::testing::AssertionResult wrong_pixel(int32_t x, int32_t y) const
    {
        return ::testing::AssertionFailure() << (mode == MODE_RAW ? "raw" : "tile") << " format "
                                             << current_format() << " offset " << state.offset << ": view pixel x "
                                             << x << ", y " << y << " is " << int(memory_pixel(VIEW_X + x, VIEW_Y + y));
    }

    static uint32_t current_format() { return mode == MODE_TILE ? current_tile_format : current_raw_format; }

    std::vector<uint32_t> resident_pages() const
    {
        std::vector<uint32_t> pages;
        for (uint32_t p = 0; p < page_count; ++p)
            if (page_read(p))
                pages.push_back(p);
        return pages;
    }

    // Every format of both modes: select it, then take the keys, checking the
    // frame after each.
    void tour_every_format(const std::vector<KeyCode>& keys)
    {
        for (ViewMode view_mode : {MODE_RAW, MODE_TILE}) {
            if (mode != view_mode) {
                press('T');
            }
            const uint32_t formats = view_mode == MODE_RAW ? RAW_FORMAT_COUNT : TILE_FORMAT_COUNT;
            for (uint32_t digit = 1; digit <= formats; ++digit) {
                press('0' + digit);
                for (KeyCode key : keys) {
                    press(key);
                    ASSERT_TRUE(view_shows_marks()) << "after key " << key;
                }
            }
        }
    }
};

// Every move, toward both ends, the ones that must be refused among them.
const std::vector<KeyCode> every_move = {
    KEY_START, '+', KEY_LAST, '+', KEY_END, KEY_DOWN, KEY_RIGHT, KEY_FINE_DOWN, KEY_FINE_RIGHT, KEY_PAGE_DOWN,
    KEY_PAGE_UP, KEY_HOME, '-', KEY_UP, KEY_LEFT, KEY_FINE_UP, KEY_FINE_LEFT, KEY_START, '+', '+', KEY_PAGE_DOWN,
};

struct SizeCase {
    const char* name;
    uint64_t size;
};

void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name; }

// name, size: where the last page and the spare page behind it meet the end
const SizeCase size_cases[] = {
    {"empty", 0}, {"one_byte", 1}, {"one_page", PAGE}, {"one_page_and_a_byte", PAGE + 1},
};

class hostile_sizes : public hostile, public ::testing::WithParamInterface<SizeCase> {};

// Every format shows the file's bytes and zeros after them, at both ends.
TEST_P(hostile_sizes, EveryFormatShowsTheBytesThenZeros)
{
    const SizeCase& c = GetParam();
    const Extents all = {{0, c.size}};
    ASSERT_EQ(open_path(make_file("edge", c.size, all), all), 0);
    ASSERT_EQ(file_size, c.size);
    tour_every_format(every_move);
    if (c.size == 0) {
        EXPECT_TRUE(resident_pages().empty()) << "an empty file has nothing to read";
    }
}

INSTANTIATE_TEST_SUITE_P(cases, hostile_sizes, ::testing::ValuesIn(size_cases),
                         [](const ::testing::TestParamInfo<SizeCase>& p) { return std::string(p.param.name); });

// The first band's 48 x 8 pixels in the seven-digit form: digit j at x -1 + 7j,
// each glyph's blank eighth column covered by the next digit.
::testing::AssertionResult seven_digit_band(uint32_t offset)
{
    for (int32_t r = 0; r < 8; ++r)
        for (int32_t x = 0; x < VIEW_X; ++x) {
            const int32_t j = (x + 1) / 7;
            const int32_t column = (x + 1) % 7;
            const uint8_t digit = "0123456789ABCDEF"[(offset >> (24 - 4 * j)) & 15];
            const bool ink = (font_8x8[8 * digit + r] >> (7 - column)) & 1;
            const uint8_t want = ink ? HIGHLIGHT : BAND_EVEN;
            if (memory_pixel(x, VIEW_Y + r) != want)
                return ::testing::AssertionFailure() << "offset " << std::hex << offset << ": x " << std::dec << x
                                                     << ", row " << r << " is " << int(memory_pixel(x, VIEW_Y + r));
        }
    return ::testing::AssertionSuccess();
}

uint64_t resident_bytes()
{
    std::ifstream statm("/proc/self/statm");
    uint64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * uint64_t(sysconf(_SC_PAGESIZE));
}

// A sparse file of 5 GiB counts as 0xFFF00000 bytes. Its first and last pages
// are marked, and so is what lies just past the limit, which must never show.
// Only the pages on screen are read: the 4 GiB buffer is never touched.
TEST_F(hostile, SparseFilePast4GiBShowsItsEndAndReadsOnlyThePagesShown)
{
    const uint64_t size = 5ull << 30;
    const Extents extents = {{0, PAGE}, {FILE_SIZE_LIMIT - PAGE, FILE_SIZE_LIMIT + 2 * PAGE}};
    const fs::path path = make_file("sparse", size, extents);
    if (!cache_has_room_for_largest_file())
        GTEST_SKIP() << "the cache cannot reserve a 4 GiB file's buffer here";
    const uint64_t resident_before = resident_bytes();
    ASSERT_EQ(open_path(path, extents), 0);
    ASSERT_EQ(file_size, FILE_SIZE_LIMIT);

    press(KEY_LAST);
    EXPECT_EQ(state.offset, FILE_SIZE_LIMIT - 1);
    EXPECT_TRUE(seven_digit_band(state.offset));
    EXPECT_TRUE(view_shows_marks());

    // End puts the last row (256 bytes of "[raw:byte]") at the bottom of the page.
    press(KEY_START);
    press(KEY_END);
    EXPECT_EQ(state.offset, FILE_SIZE_LIMIT - 256 - 183 * 256);
    EXPECT_TRUE(seven_digit_band(state.offset));
    EXPECT_TRUE(view_shows_marks());

    tour_every_format({KEY_END, KEY_LAST, KEY_PAGE_UP, '+', KEY_PAGE_DOWN, KEY_FINE_LEFT});
    for (uint32_t page : resident_pages())
        EXPECT_TRUE(page == 0 || page + 3 >= page_count) << "page " << page << " was read";
    EXPECT_LT(resident_bytes() - resident_before, 64ull << 20);
}

// Another writer truncates the file while it is shown. Pages read before keep
// their bytes; pages read after show zeros past the new end, never what the
// cache held for them before (made visible here) nor bytes the file no
// longer has.
TEST_F(hostile, FileCutShortWhileShownShowsZerosPastTheCut)
{
    const uint64_t size = 5 * PAGE;
    const uint64_t cut = PAGE + PAGE / 2 + 3;
    const fs::path path = make_file("shrinking", size, {{0, size}});
    ASSERT_EQ(open_path(path, {{0, size}}), 0);
    ASSERT_EQ(resident_pages(), std::vector<uint32_t>{0});
    for (uint32_t p = 1; p + 1 < page_count; ++p)
        if (uint8_t* memory = cache_page_memory(p))
            std::memset(memory, 0xEE, PAGE);

    ASSERT_EQ(truncate(path.c_str(), off_t(cut)), 0);
    marks = {{0, cut}};
    for (KeyCode key : {KEY_PAGE_DOWN, KEY_PAGE_DOWN, KEY_PAGE_DOWN, KEY_END, KEY_LAST, KEY_START}) {
        press(key);
        ASSERT_TRUE(view_shows_marks()) << "after key " << key;
    }
    tour_every_format({KEY_END, KEY_PAGE_UP, KEY_PAGE_UP, KEY_LAST});
    EXPECT_EQ(file_size, size) << "the size stays as measured";
}

struct NameCase {
    const char* name;
    std::string file_name;
};

const NameCase name_cases[] = {
    {"fifteen bytes past ASCII, shown whole", std::string(15, '\xE9')},
    {"sixteen bytes, cut to its last thirteen", "\x80" "abc" + std::string(12, '\xFF')},
    {"a long path in UTF-8 with a control byte",
     "/tmp/" + std::string(300, 'x') + "/\xC3\xA9t\xC3\xA9\x01\x7F\xC2\xA0\xE2\x82\xAC.bin"},
};

// The name field: 16 cells; a longer name shows ".." and its last 13 bytes.
// Codes past 127 draw the box of code 127 and nothing outside the font.
TEST_F(hostile, FileNameOfBytesPastAsciiShowsTheBoxGlyph)
{
    for (const NameCase& c : name_cases) {
        SCOPED_TRACE(c.name);
        memory_platform_reset(MEMORY_SURFACE_WIDTH, SENTINEL);
        draw_file_name(c.file_name.c_str());
        std::string cells = c.file_name;
        std::vector<uint8_t> colours(cells.size(), HIGHLIGHT);
        if (cells.size() > 15) {
            cells = ".." + cells.substr(cells.size() - 13);
            colours.assign(15, HIGHLIGHT);
            colours[0] = colours[1] = ELLIPSIS_GREY;
        }
        cells.resize(16, ' ');
        for (int32_t cell = 0; cell < 16; ++cell) {
            const uint8_t code = uint8_t(cells[size_t(cell)]);
            const uint8_t* glyph = font_8x8 + 8 * (code < 128 ? code : 127);
            for (int32_t r = 0; r < 8; ++r)
                for (int32_t c8 = 0; c8 < 8; ++c8) {
                    const bool ink = (glyph[r] >> (7 - c8)) & 1;
                    ASSERT_EQ(memory_pixel(8 * cell + c8, 192 + r), ink ? colours[size_t(cell)] : TEXT_BACKGROUND)
                        << "cell " << cell << ", row " << r << ", column " << c8;
                }
        }
        EXPECT_EQ(memory_pixel(128, 192), SENTINEL) << "the name keeps to its 16 cells";
    }
}

struct FileState {
    std::vector<char> bytes;
    struct stat info;
};

FileState file_state(const fs::path& path)
{
    FileState state;
    std::ifstream in(path, std::ios::binary);
    state.bytes.assign(std::istreambuf_iterator<char>(in), {});
    stat(path.c_str(), &state.info);
    return state;
}

void expect_unchanged(const FileState& before, const fs::path& path)
{
    const FileState after = file_state(path);
    EXPECT_TRUE(after.bytes == before.bytes) << "the file's bytes changed";
    EXPECT_EQ(after.info.st_mtim.tv_sec, before.info.st_mtim.tv_sec);
    EXPECT_EQ(after.info.st_mtim.tv_nsec, before.info.st_mtim.tv_nsec);
    EXPECT_EQ(after.info.st_ctim.tv_sec, before.info.st_ctim.tv_sec);
    EXPECT_EQ(after.info.st_ctim.tv_nsec, before.info.st_ctim.tv_nsec);
}

// The open flags /proc shows for the descriptor, in octal there.
unsigned descriptor_flags(pid_t pid, int fd)
{
    const fs::path info = (pid ? fs::path("/proc") / std::to_string(pid) : fs::path("/proc/self")) / "fdinfo" /
                          std::to_string(fd);
    std::ifstream in(info);
    std::string key;
    std::string value;
    while (in >> key >> value)
        if (key == "flags:")
            return unsigned(std::stoul(value, nullptr, 8));
    return ~0u;
}

void expect_read_only(unsigned flags)
{
    EXPECT_EQ(flags & O_ACCMODE, unsigned(O_RDONLY));
    EXPECT_EQ(flags & (O_APPEND | O_TRUNC | O_CREAT), 0u);
}

// A file with its modification time set back, so that any write would show.
fs::path make_watched_file(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const timespec past[2] = {{1000000000, 0}, {1000000000, 123456789}};
    utimensat(AT_FDCWD, path.c_str(), past, 0);
    return path;
}

// Paging through every page of a file reads it and writes nothing: the
// bytes, the modification time and the change time stay as they were.
TEST_F(hostile, PagingThroughEveryPageLeavesTheFileUnchanged)
{
    const std::vector<uint8_t> bytes = pseudo_random_bytes(50 * PAGE + 1000, 77);
    const fs::path path = make_watched_file(directory / "watched.bin", bytes);
    const FileState before = file_state(path);
    ASSERT_EQ(open_path(path, {}), 0);
    const int fd = descriptor_of(0, path);
    ASSERT_GE(fd, 0);
    expect_read_only(descriptor_flags(0, fd));

    // "[8x8:byte]" at 8192 pixels: a row of tiles is one page, a screen 23.
    press('T');
    press('6');
    while (tile_formats[5].width < 8192)
        viewer_apply_key(&state, '>');
    press(KEY_NONE);
    for (uint32_t last = ~0u; state.offset != last;) {
        last = state.offset;
        press(KEY_PAGE_DOWN);
    }
    press(KEY_LAST);
    EXPECT_EQ(resident_pages().size(), page_count) << "every page was shown";
    cache_close();
    opened = false;
    expect_unchanged(before, path);
}

// Starts the real program on path, its outputs to /dev/null; with
// quit_ignored, from a shell that ignores SIGINT and SIGTERM, as a script
// that starts it in the background does.
pid_t start_program(const fs::path& path, bool quit_ignored)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> arguments = {PELK_BINARY, path.string()};
    if (quit_ignored)
        arguments.insert(arguments.begin(), {"/bin/sh", "-c", "trap '' INT TERM; exec \"$0\" \"$1\""});
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(error, 0) << std::strerror(error);
    return error == 0 ? pid : 0;
}

// The descriptor of the shown file once the program has opened it, which it
// does once SDL has started: by then it has taken its signals.
int opened_descriptor(pid_t pid, const fs::path& path, std::chrono::steady_clock::time_point deadline)
{
    int fd = -1;
    while (fd < 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        fd = descriptor_of(pid, path);
    }
    EXPECT_GE(fd, 0) << "the program never opened the file";
    return fd;
}

// The real program: it holds the file open read-only while it runs, and a
// quit request, SIGTERM or SIGINT, ends it with status 0 and the file as it
// was.
TEST_F(hostile, ProgramOpensTheFileReadOnlyAndLeavesItUnchanged)
{
    if (const std::string why = why_program_cannot_start(PELK_BINARY); !why.empty())
        GTEST_SKIP() << why;
    const fs::path path = make_watched_file(directory / "shown.bin", pseudo_random_bytes(3 * PAGE + 7, 5));
    const FileState before = file_state(path);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    for (const int request : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(request));
        const pid_t pid = start_program(path, false);
        ASSERT_NE(pid, 0);
        using namespace std::chrono_literals;
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        if (const int fd = opened_descriptor(pid, path, deadline); fd >= 0)
            expect_read_only(descriptor_flags(pid, fd));

        // The request is repeated in case one came before the window was up.
        int status = 0;
        pid_t done = 0;
        while (done == 0 && std::chrono::steady_clock::now() < deadline) {
            kill(pid, request);
            for (int i = 0; i < 50 && (done = waitpid(pid, &status, WNOHANG)) == 0; ++i)
                std::this_thread::sleep_for(20ms);
        }
        if (done == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the program did not quit";
            continue;
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        expect_unchanged(before, path);
    }
}

// Started with SIGINT and SIGTERM ignored, the program leaves them so: both,
// sent while it runs, leave it running.
TEST_F(hostile, ProgramStartedWithQuitSignalsIgnoredKeepsRunningAtThem)
{
    if (const std::string why = why_program_cannot_start(PELK_BINARY); !why.empty())
        GTEST_SKIP() << why;
    const fs::path path = make_watched_file(directory / "shown.bin", pseudo_random_bytes(PAGE, 6));
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    const pid_t pid = start_program(path, true);
    ASSERT_NE(pid, 0);
    using namespace std::chrono_literals;
    opened_descriptor(pid, path, std::chrono::steady_clock::now() + 20s);
    // The viewer looks for a request at every frame, many times a second.
    int status = 0;
    pid_t done = 0;
    for (int round = 0; round < 5 && done == 0; ++round) {
        kill(pid, SIGINT);
        kill(pid, SIGTERM);
        for (int i = 0; i < 10 && (done = waitpid(pid, &status, WNOHANG)) == 0; ++i)
            std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(done, 0) << "the program ended, status " << status;
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    }
}

} // namespace
