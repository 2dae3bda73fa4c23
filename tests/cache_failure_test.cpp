// The buffer cache and the viewer loop when a page's memory cannot be had
// (support/reserve_failing.cpp takes the system's place): the frame finishes
// with the page's rows blank, "Out of memory" is said once, and the loop ends
// with 1 instead of asking for a key.
#include "core/cache/cache.h"
#include "core/render/views.h"
#include "core/viewer/viewer.h"
#include "tests/support/reserve_failing.h"
#include "tests/support/view_fixture.h"

#include <string>

namespace {

using namespace view_test;

constexpr uint32_t PAGE = PAGE_SIZE;

struct cache_failure : ViewFixture {
    void TearDown() override
    {
        commits_allowed = 0;
        ViewFixture::TearDown();
    }
};

TEST_F(cache_failure, APageWithoutMemoryIsNoneAndSaidOnce)
{
    commits_allowed = 1;
    open_file(pseudo_random_bytes(3 * PAGE, 3));
    EXPECT_FALSE(cache_failed);
    const uint8_t* first = cache_fetch(10, 100);
    ASSERT_NE(first, nullptr);

    ::testing::internal::CaptureStderr();
    // Page 1's commit fails, alone or after page 0, and page 2's after it.
    EXPECT_EQ(cache_fetch(PAGE + 5, 10), nullptr);
    EXPECT_EQ(cache_fetch(PAGE - 5, 10), nullptr);
    EXPECT_EQ(cache_fetch(2 * PAGE, 10), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Out of memory\n");
    EXPECT_TRUE(cache_failed);
    EXPECT_FALSE(page_read(1));
    EXPECT_FALSE(page_read(2));

    // What was read before stays as it was.
    EXPECT_EQ(cache_fetch(10, 100), first);
    EXPECT_EQ(first[0], contents[10]);

    // A cache opened afresh starts without the failure.
    cache_close();
    opened = false;
    commits_allowed = 1;
    open_file(pseudo_random_bytes(100, 4));
    EXPECT_FALSE(cache_failed);
    EXPECT_NE(cache_fetch(0, 100), nullptr);
}

// The first frame cannot have its page: it is drawn with the view blank and
// left for the driver to present, and the loop takes no key.
TEST_F(cache_failure, TheViewerEndsAfterTheFrameThatFailed)
{
    open_file(pseudo_random_bytes(2 * PAGE, 5));
    memory_push_key(KEY_DOWN);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(viewer_run(), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Out of memory\n");
    EXPECT_EQ(memory_flip_count(), 0u);
    EXPECT_TRUE(memory_locked());
    // The start width, 256 pixels, shows in the view; stripes follow.
    for (int32_t y = VIEW_Y; y < VIEW_Y + VIEW_HEIGHT; y += 37)
        for (int32_t x = VIEW_X; x < VIEW_X + 256; x += 17)
            ASSERT_EQ(memory_pixel(x, y), 0) << x << ", " << y;
    EXPECT_EQ(input_get_key(), KEY_DOWN);
}

} // namespace
