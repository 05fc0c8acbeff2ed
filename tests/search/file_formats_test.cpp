// The formats a search can collect: the default choice and the names that choose others.
#include <gtest/gtest.h>

#include "search/file_formats.hpp"
#include "search/format_table.hpp"

namespace quorvane {
namespace {

TEST(FileFormats, TheDefaultChoiceIsTheOriginalTenAndTheAddedOnesAreKnown) {
    const FormatSet original =
        HAS_PPTX ? FormatSet{".pdf", ".docx", ".xlsx", ".pptx", ".csv", ".txt", ".md", ".html", ".htm", ".xml"}
                 : FormatSet{".pdf", ".docx", ".xlsx", ".csv", ".txt", ".md", ".html", ".htm", ".xml"};
    EXPECT_EQ(target_exts(), original);
    for (const char* added : {"odt", "ods", "odp", "xls", "doc", "ppt"}) {
        EXPECT_EQ(known_format_extension(added), "." + std::string(added));
        EXPECT_EQ(target_exts().count("." + std::string(added)), 0u) << added;
    }
}

TEST(FileFormats, NamesChooseASetAndASetGivesItsNamesInListOrder) {
    struct Case {
        std::vector<std::string> names;
        FormatSet expected;
    };
    const Case cases[] = {
        {{"odt", "PDF", " .txt "}, {".odt", ".pdf", ".txt"}},
        {{"txt", "txt"}, {".txt"}},
        // Names of no known format (written by a later version, or mistyped) are passed over.
        {{"rtf", "odt", "", "."}, {".odt"}},
        // A list that names no known format is no choice at all: the default one.
        {{}, target_exts()},
        {{"rtf", "exe"}, target_exts()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format_set_from_names(c.names), c.expected) << ::testing::PrintToString(c.names);
    EXPECT_EQ(format_names({".odp", ".txt", ".pdf", ".unknown"}), (std::vector<std::string>{"pdf", "txt", "odp"}));
    EXPECT_EQ(format_set_from_names(format_names(target_exts())), target_exts());
}

}  // namespace
}  // namespace quorvane
