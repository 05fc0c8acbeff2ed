// The JSON layout of the settings and history files, and the bounded reading of such files.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "store/json_file.hpp"
#include "store/json_layout.hpp"
#include "tests/support/store_temp_dir.hpp"

namespace quorvane {
namespace {

using nlohmann::ordered_json;

// Checks the JSON writer against exact byte strings, and the JSON file reader against input it
// must accept or refuse. Two tables hold the cases, one pairing a document with its expected text
// and one holding the bytes of bad files, and a parameterised test runs once per entry under the
// entry's name. The file tests put bytes into a temporary data folder and hand the resulting path
// to the reader or writer. A refusal has to arrive as a std::runtime_error.
struct LayoutCase {
    const char* name;
    ordered_json document;
    std::string expected;
};

class JsonLayout : public ::testing::TestWithParam<LayoutCase> {};

// The line end is passed in, so the expected bytes do not depend on the platform's default.
TEST_P(JsonLayout, WritesTheExactBytes) { EXPECT_EQ(format_json(GetParam().document, "\n"), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonLayout,
    ::testing::Values(
        LayoutCase{"empty_array", ordered_json::array(), "[]"},
        LayoutCase{"empty_object", ordered_json::object(), "{}"},
        LayoutCase{"array_of_texts", ordered_json::array({"b", "a"}), "[\n  \"b\",\n  \"a\"\n]"},
        LayoutCase{"nested_with_empty_containers", ordered_json::parse(R"({"folders":[],"x":{},"y":[[1]]})"),
                   "{\n  \"folders\": [],\n  \"x\": {},\n  \"y\": [\n    [\n      1\n    ]\n  ]\n}"},
        LayoutCase{"keys_keep_their_order", ordered_json::parse(R"({"zeta":1,"alpha":2,"mid":3})"),
                   "{\n  \"zeta\": 1,\n  \"alpha\": 2,\n  \"mid\": 3\n}"},
        LayoutCase{"escapes", ordered_json(std::string("q\"b\\s/\b\t\n\f\r\x01\x1f\x7f", 14)),
                   "\"q\\\"b\\\\s/\\b\\t\\n\\f\\r\\u0001\\u001f\x7f\""},
        LayoutCase{"nul_and_escape_char",
                   ordered_json(std::string("a\0\x1b"
                                            "b",
                                            4)),
                   "\"a\\u0000\\u001bb\""},
        LayoutCase{"non_ascii_as_utf8", ordered_json("検索　ＡＢ é 😀"), "\"検索　ＡＢ é 😀\""},
        LayoutCase{"escapes_in_keys", ordered_json::parse(R"({"k\ty": "v"})"), "{\n  \"k\\ty\": \"v\"\n}"},
        LayoutCase{"scalars", ordered_json::parse(R"([-5, 0, 18446744073709551615, 12.9, true, false, null])"),
                   "[\n  -5,\n  0,\n  18446744073709551615,\n  12.9,\n  true,\n  false,\n  null\n]"},
        LayoutCase{"ill_formed_utf8_replaced",
                   ordered_json(std::string("a\xFF"
                                            "b")),
                   "\"a\xEF\xBF\xBD"
                   "b\""}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST(JsonLayoutLineEnd, UsesTheGivenLineEndAndNoneAfterTheLastBracket) {
    const ordered_json document = ordered_json::parse(R"({"folders":["a",""]})");
    // The line end separates lines, also inside the nested array, but does not follow the closing
    // brace.
    EXPECT_EQ(format_json(document, "\r\n"), "{\r\n  \"folders\": [\r\n    \"a\",\r\n    \"\"\r\n  ]\r\n}");
#ifndef _WIN32
    // Without a second argument the line end is a bare newline here.
    EXPECT_EQ(format_json(document), "{\n  \"folders\": [\n    \"a\",\n    \"\"\n  ]\n}");
#endif
}

TEST(JsonLayoutRoundTrip, ParsesBackToTheSameDocument) {
    const ordered_json document = ordered_json::parse(
        R"({"folders":["C:\\x","/tmp/検索",""],"n":{"deep":[1,2.5,{"k":"\u0007\"q"}]},"display_font_size":14})");
    const ordered_json back = ordered_json::parse(format_json(document));
    EXPECT_EQ(back, document);
    EXPECT_EQ(back.dump(), document.dump());  // same key order too
}

struct BadFileCase {
    const char* name;
    std::string bytes;
};

class ReadJsonFileRefuses : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(ReadJsonFileRefuses, Throws) {
    const testing_support::TempAppdata dir;
    dir.put("f.json", GetParam().bytes);
    EXPECT_THROW(read_json_file(dir.file("f.json")), std::runtime_error);
}

// The oversized file is valid JSON apart from its length: two brackets around MAX_JSON_FILE_BYTES
// spaces exceed the limit by 2 bytes, so the size alone must cause the refusal. The 300 nested
// arrays are balanced for the same reason.
INSTANTIATE_TEST_SUITE_P(Cases, ReadJsonFileRefuses,
                         ::testing::Values(BadFileCase{"byte_order_mark", "\xEF\xBB\xBF[\"a\"]"},
                                           BadFileCase{"ill_formed_utf8", "[\"\xC3\x28\"]"},
                                           BadFileCase{"syntax_error", "{\"a\": 1,}"}, BadFileCase{"empty_file", ""},
                                           BadFileCase{"two_documents", "[] []"},
                                           BadFileCase{"too_deep", std::string(300, '[') + std::string(300, ']')},
                                           BadFileCase{"too_large", "[" + std::string(MAX_JSON_FILE_BYTES, ' ') + "]"}),
                         [](const ::testing::TestParamInfo<BadFileCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ReadJsonFile, AcceptsNestingUpToTheLimitAndSurroundingWhitespace) {
    const testing_support::TempAppdata dir;
    // Together with the refused depth of 300, this places the nesting limit somewhere from 200 to
    // 299.
    dir.put("f.json", " \n" + std::string(200, '[') + std::string(200, ']') + "\n");
    EXPECT_TRUE(read_json_file(dir.file("f.json")).is_array());
}

TEST(ReadJsonFile, RefusesAFifoWithoutBlocking) {
    const testing_support::TempAppdata dir;
    // mkfifo creates no parent folders, so an ordinary file is put into the data folder first.
    dir.put("placeholder", "");
    ASSERT_EQ(::mkfifo(dir.file("f.json").c_str(), 0600), 0);
    // No process writes to the FIFO, so a plain blocking open for reading would hang the test
    // instead of failing it.
    EXPECT_THROW(read_json_file(dir.file("f.json")), std::runtime_error);
}

TEST(WriteJsonFile, ReplacesTheFileWholeAndLeavesNoTemporaryFile) {
    const testing_support::TempAppdata dir;
    // The old bytes outnumber the new ones, so overwriting in place without truncation would leave
    // a visible tail.
    dir.put("f.json", "old content that is longer than the new one");
    write_json_file(dir.file("f.json"), ordered_json::array({"x"}));
    EXPECT_EQ(dir.read("f.json"), "[\n  \"x\"\n]");
    EXPECT_EQ(dir.entry_count(), 1u);
}

}  // namespace
}  // namespace quorvane
