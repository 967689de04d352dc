/*
 * Checks the texts kvad returns for message numbers, with and without an entry of their own, and
 * how arguments are put into them.
 */
#include "messages.h"

#include <gtest/gtest.h>

namespace {

TEST(Messages, TablesAndFallbacks) {
    EXPECT_EQ(kvad::info_text(1), "Dravik Version 2.13 started");
    EXPECT_EQ(kvad::info_text(7), "Kravin Text 07 not specified");
    EXPECT_EQ(kvad::info_text(20), "Kravin Text 20 not specified");
    EXPECT_EQ(kvad::error_text(15), "Invalid parameter '%s'");
    EXPECT_EQ(kvad::error_text(17), "Program error not specified");
    EXPECT_EQ(kvad::error_text(20), "Dravik error 20");
}

// The first argument carries conversion marks itself and must come out unchanged; the number 2
// prints as 02.
TEST(Messages, ArgumentsArePrintedAsData) {
    testing::internal::CaptureStdout();
    kvad::print_error(15, "-%s%n");
    kvad::print_error(6, "creat", 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Invalid parameter '-%s%n'\n'creat' error 02\n");
}

} // namespace
