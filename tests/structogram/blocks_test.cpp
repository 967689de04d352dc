// The block stack behind the recognizer's nesting stack and the renderer's frames.
#include "blocks.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Growing never moves an entry: a deep stack costs the same per push as a shallow one, and the
// nesting depth of a source does not make the passes quadratic.
TEST(BlockStack, EntriesStayInPlaceWhileTheStackGrowsAndShrinks) {
    kvad::block_stack<int, 100> stack;
    std::vector<const int*> where;
    for (int i = 0; i < 100000; ++i) {
        ASSERT_TRUE(stack.push(i));
        where.push_back(&stack.top());
    }
    EXPECT_EQ(stack.blocks(), 1000);
    for (int i = 0; i < 100000; i += 997) {
        EXPECT_EQ(&stack.at(i), where[static_cast<std::size_t>(i)]);
        EXPECT_EQ(stack.at(i), i);
    }
    // A block is given back when it is empty again, the first one never.
    for (int i = 0; i < 99950; ++i)
        stack.pop();
    EXPECT_EQ(stack.size(), 50);
    EXPECT_EQ(stack.blocks(), 1);
    EXPECT_EQ(&stack.top(), where[49]);
    EXPECT_EQ(stack.top(), 49);
    stack.clear();
    EXPECT_EQ(stack.size(), 0);
    EXPECT_EQ(stack.blocks(), 0);
}

} // namespace
