// Counting, snippets, tag removal, trimming and splitting.
#include <gtest/gtest.h>

#include "search/text_rules.hpp"

namespace quorvane {
namespace {

TEST(CountOccurrences, NonOverlappingFromTheLeft) {
    EXPECT_EQ(count_occurrences("aaaa", "aa"), 2);
    EXPECT_EQ(count_occurrences("aaa", "aa"), 1);
    EXPECT_EQ(count_occurrences("", "a"), 0);
    EXPECT_EQ(count_occurrences("Abc abc", "abc"), 1);
    EXPECT_EQ(count_occurrences("東京都東京", "東京"), 2);
    EXPECT_EQ(count_occurrences("ＡＢＣ", "ABC"), 0);
}

}  // namespace
}  // namespace quorvane
