// The window's rule for the AND/OR radio buttons, from the choice's text to the run's SearchMode.
#include <gtest/gtest.h>

#include <QString>

#include "app/search_panel.hpp"

namespace quorvane {
namespace {

TEST(SearchModeChoice, AndOrNothingChosenIsAllKeywordsAnythingElseAnyKeyword) {
    const struct {
        const char* choice;
        SearchMode mode;
    } cases[] = {
        {"AND", SearchMode::all_keywords}, {"", SearchMode::all_keywords},    {"OR", SearchMode::any_keyword},
        {"and", SearchMode::any_keyword},  {"AND ", SearchMode::any_keyword}, {"XOR", SearchMode::any_keyword},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(search_mode_of_choice(QString::fromUtf8(c.choice)), c.mode) << '"' << c.choice << '"';
    }
}

}  // namespace
}  // namespace quorvane
