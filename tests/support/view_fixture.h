// Shared set-up of the view, chrome and viewer tests: the module state as at
// program start, a clean in-memory screen and, when a test asks for one, a
// file in the page cache.
#pragma once
#include "core/cache/cache.h"
#include "core/formats/formats.h"
#include "platform/memory/memory_platform.h"
#include "tests/support/start_state.h"
#include "tests/support/temporary_file.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace view_test {

// A colour no drawing in these tests uses: whatever still holds it was not drawn.
constexpr uint8_t SENTINEL = 0xA7;

using Screen = std::vector<uint8_t>; // 320 x 200 colour indices, row after row

inline Screen sentinel_screen() { return Screen(size_t(SCREEN_WIDTH) * SCREEN_HEIGHT, SENTINEL); }

inline Screen capture_screen()
{
    Screen screen(size_t(SCREEN_WIDTH) * SCREEN_HEIGHT);
    memory_logical_screen(screen.data());
    return screen;
}

inline uint8_t& at(Screen& screen, int32_t x, int32_t y) { return screen[size_t(y) * SCREEN_WIDTH + size_t(x)]; }

// The first screen position where the two differ, for a readable failure.
inline ::testing::AssertionResult same_screen(const Screen& actual, const Screen& expected)
{
    for (int32_t y = 0; y < SCREEN_HEIGHT; ++y)
        for (int32_t x = 0; x < SCREEN_WIDTH; ++x) {
            const size_t i = size_t(y) * SCREEN_WIDTH + size_t(x);
            if (actual[i] != expected[i])
                return ::testing::AssertionFailure() << "first difference at x " << x << ", y " << y << ": got "
                                                     << int(actual[i]) << ", want " << int(expected[i]);
        }
    return ::testing::AssertionSuccess();
}

// A test case's description as a test name: letters and digits, the rest '_'.
inline std::string test_name(const char* description)
{
    std::string name;
    for (const char* c = description; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

// xorshift32: the same bytes on every run and every machine.
inline std::vector<uint8_t> pseudo_random_bytes(size_t count, uint32_t seed)
{
    std::vector<uint8_t> bytes(count);
    uint32_t state = seed ? seed : 1;
    for (uint8_t& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = uint8_t(state >> 24);
    }
    return bytes;
}

class ViewFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        formats_restart();
        spread_init();
        memory_platform_reset(MEMORY_SURFACE_WIDTH, SENTINEL);
        file_size = 0;
    }

    void TearDown() override
    {
        if (opened)
            cache_close();
    }

    // Writes the bytes to an anonymous temporary file, extends it with zeros
    // (a sparse hole) to total_size when that is larger, and opens it in the
    // cache as the driver would.
    void open_file(const std::vector<uint8_t>& bytes, uint64_t total_size = 0)
    {
        FILE* file = temporary_file();
        ASSERT_NE(file, nullptr);
        if (!bytes.empty()) {
            ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        }
        ASSERT_EQ(std::fflush(file), 0);
        if (total_size > bytes.size()) {
            ASSERT_EQ(ftruncate(fileno(file), off_t(total_size)), 0);
        }
        contents = bytes;
        cache_file = file;
        ASSERT_EQ(cache_open(), 0);
        opened = true;
    }

    // The file's byte at index i as the views must see it: zero past the end.
    uint8_t file_byte(uint64_t i) const { return i < file_size && i < contents.size() ? contents[size_t(i)] : 0; }

    static bool page_read(uint32_t page) { return page_resident(page); }

    std::vector<uint8_t> contents;
    bool opened = false;
};

} // namespace view_test
