#include "layout.h"

#include <gtest/gtest.h>

#include "driver.h"
#include "settings.h"

namespace {

struct page_case {
    int16_t loops, columns, empties;
    int16_t page_cols;
    int16_t content_width, pages, line_width;
};

class Layout : public testing::Test {
  protected:
    void SetUp() override { kvad::reset(); }
};

TEST_F(Layout, PageSetUpChoosesThePagesThatHoldTheStructogramWithItsMargins) {
    const page_case cases[] = {
        {1, 1, 0, 162, 11, 1, 162},   // one while loop with a plain body
        {0, 19, 1, 162, 156, 1, 162}, // 156 + 6 = 162 still fits one page
        {3, 18, 1, 162, 157, 2, 324}, // one column more: two pages
        {2, 39, 0, 162, 318, 2, 324}, {1, 39, 1, 162, 319, 3, 486},
        {1, 1, 0, 10, 11, 2, 20},     {0, 10, 0, 999, 80, 1, 999},
    };
    for (const page_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "counts " << c.loops << "/" << c.columns << "/"
                                        << c.empties << " page_cols " << c.page_cols);
        kvad::settings.page_cols = c.page_cols;
        ASSERT_TRUE(kvad::page_setup(c.loops, c.columns, c.empties));
        EXPECT_EQ(kvad::content_width, c.content_width);
        EXPECT_EQ(kvad::pages, c.pages);
        EXPECT_EQ(kvad::line_width, c.line_width);
    }
}

TEST_F(Layout, NoStructureStopsThePass) {
    testing::internal::CaptureStdout();
    EXPECT_FALSE(kvad::page_setup(0, 0, 0));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No structure statement encountered\n");
    EXPECT_EQ(kvad::run_status, kvad::status_stopped);
}

TEST_F(Layout, NodeWidthFollowsTheOptionsAndStaysInSixteenBits) {
    EXPECT_EQ(kvad::node_width(0, 1, 1), 12);
    EXPECT_EQ(kvad::node_width(2, 3, 1), 2 * 3 + 3 * 8 + 4);
    kvad::settings.block_cols = 10;
    kvad::settings.empty_cols = 7;
    EXPECT_EQ(kvad::node_width(1, 2, 3), 3 + 20 + 21);
    // A structure wider than 16 bits can count stands at the limit instead of wrapping negative.
    EXPECT_EQ(kvad::node_width(0, 30000, 0), 32767);
    kvad::settings.page_cols = 162;
    ASSERT_TRUE(kvad::page_setup(0, 30000, 0));
    EXPECT_GT(kvad::line_width, 0);
    EXPECT_EQ(kvad::line_width % 162, 0);
}

TEST_F(Layout, ThenPartAndEmptyElse) {
    // then (0,1,0) in an if counting (0,1,1), root frame 156 wide.
    kvad::part_share s = kvad::share_of(156, 0, 1, 1);
    EXPECT_EQ(kvad::part_width(s, 0, 1, 0), 104); // the empty else keeps the other 52

    kvad::settings.empty_absolute = true; // -e4
    s = kvad::share_of(156, 0, 1, 1);
    EXPECT_EQ(s.available, 152);
    EXPECT_EQ(s.weight, 8);
    EXPECT_EQ(kvad::part_width(s, 0, 1, 0), 152); // the empty else gets exactly 4
}

TEST_F(Layout, SwitchCaseEdgesAreCumulative) {
    const kvad::part_share s = kvad::share_of(100, 0, 3, 0);
    EXPECT_EQ(s.weight, 24);
    EXPECT_EQ(kvad::part_width(s, 0, 1, 0), 33);
    EXPECT_EQ(kvad::part_width(s, 0, 2, 0), 66);
    EXPECT_EQ(kvad::part_width(s, 0, 3, 0), 100);
}

TEST_F(Layout, LoopMarginsAreNotStretched) {
    // An if with a loop in its then part: the loop margin stays 3, the blocks share the rest.
    kvad::part_share s = kvad::share_of(100, 1, 2, 0);
    EXPECT_EQ(s.available, 97);
    EXPECT_EQ(kvad::part_width(s, 1, 1, 0), 3 + 8 * 97 / 16);
    kvad::settings.empty_absolute = true;
    s = kvad::share_of(100, 0, 1, 1);
    EXPECT_EQ(kvad::part_width(s, 0, 0, 1), 4);
}

TEST_F(Layout, ZeroWeightDoesNotDivideByZero) {
    kvad::settings.empty_absolute = true;
    const kvad::part_share s = kvad::share_of(100, 0, 0, 2);
    EXPECT_EQ(kvad::part_width(s, 0, 0, 1), 4);
}

} // namespace
