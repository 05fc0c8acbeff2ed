// The PPT reader against the PPTX reader on the same presentation saved by LibreOffice, and on
// hand-built presentations for what LibreOffice does not write (comments) and hostile ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/ole2_builder.hpp"
#include "tests/support/reader_entry_points.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/utf16_text.hpp"

namespace quorvane {
namespace {

using testing::append_le16;
using testing::append_le32;
using testing::build_compound_file;
using testing::TempDir;
using testing::write_file;

const std::string FIXTURES = std::string(QUORVANE_FIXTURES);

// The same LibreOffice source saved as PPT and as PPTX gives the same records, apart from what
// LibreOffice's PPT export leaves out or writes otherwise: it drops the comments, and stores a
// slide number field as "*" where the PPTX has "<number>".
TEST(PptReader, GivesTheRecordsOfTheSamePresentationSavedAsPptx) {
    if (!HAS_PPTX) GTEST_SKIP() << "no PPTX reader to compare with";
    const std::string ppt = FIXTURES + "/ppt/deck.ppt";
    const std::string pptx = FIXTURES + "/pptx/deck.pptx";
    for (const char* keyword :
         {"予算", "年次報告", "ノート", "二段落目", "補足", "まとめ", "外側", "二行目", "非表示"}) {
        FileMatches expected = search_in_pptx(pptx, keyword);
        std::erase_if(expected.records, [&expected](const MatchRecord& record) {
            if (record.location != "コメント") return false;
            expected.total -= record.count;
            return true;
        });
        for (MatchRecord& record : expected.records)
            if (const std::size_t at = record.preview.find("<number>"); at != std::string::npos)
                record.preview.replace(at, 8, "*");
        EXPECT_EQ(search_in_ppt(ppt, keyword), expected) << keyword;
    }
    EXPECT_FALSE(extract_ppt(ppt).problem());
    EXPECT_EQ(search_in_ppt(ppt, "bc"), FileMatches{});
}

std::string record(std::uint16_t version_instance, std::uint16_t type, const std::string& data) {
    std::string out;
    append_le16(out, version_instance);
    append_le16(out, type);
    append_le32(out, static_cast<std::uint32_t>(data.size()));
    return out + data;
}
std::string container(std::uint16_t type, const std::string& children, std::uint16_t instance = 0) {
    return record(static_cast<std::uint16_t>(0x0F | instance << 4), type, children);
}
std::string atom(std::uint16_t type, const std::string& data, std::uint16_t instance = 0) {
    return record(static_cast<std::uint16_t>(instance << 4), type, data);
}
std::string u32(std::uint32_t value) {
    std::string out;
    append_le32(out, value);
    return out;
}
std::string chars(const char* utf8) { return atom(0x0FA0, testing::utf16(utf8, false, false)); }
std::string slide_persist(std::uint32_t persist_id, std::uint32_t page_id) {
    return atom(0x03F3, u32(persist_id) + u32(0) + u32(0) + u32(page_id) + u32(0));
}
std::string textbox(const std::string& children) { return container(0xF00D, children); }

// What a test changes in the presentation built by `presentation`.
struct Knobs {
    std::uint32_t header_token = 0xE391C05F;
    std::vector<std::uint32_t> slide_ids = {2};  // persist ids in the slide list
    std::string extra_slide_records;
    bool edit_loops = false;
};

// One slide (persist id 2) whose title is in the slide list's outline text and shown through an
// outline reference, with a text box of 8-bit text and a comment; its notes page (persist id 3).
std::string presentation(const Knobs& knobs) {
    std::string slides;
    for (const std::uint32_t id : knobs.slide_ids)
        slides += slide_persist(id, 256) + atom(0x0F9F, u32(0)) + chars("タイトル東京");
    const std::string document =
        container(0x03E8, container(0x0FF0, slides, 0) + container(0x0FF0, slide_persist(3, 300), 2));
    const std::string slide_atom = atom(0x03EF, std::string(16, '\0') + u32(300) + u32(0));
    const std::string drawing =
        container(0x040C, container(0xF002, textbox(atom(0x0F9E, u32(0))) + textbox(atom(0x0FA8, "Tokyo\rcaf\xE9")) +
                                                textbox(atom(0xF00E, "x"))));
    const std::string comment = container(0x2EE0, atom(0x0FBA, testing::utf16("東京太郎", false, false), 0) +
                                                      atom(0x0FBA, testing::utf16("コメントの東京", false, false), 1));
    const std::string slide =
        container(0x03EE, slide_atom + drawing + container(0x1388, comment) + knobs.extra_slide_records);
    const std::string notes = container(0x03F0, container(0x040C, textbox(chars("ノートの東京"))));
    std::string stream = document + slide + notes;
    const std::uint32_t directory_at = static_cast<std::uint32_t>(stream.size());
    stream += atom(0x1772, u32(1 | 3 << 20) + u32(0) + u32(static_cast<std::uint32_t>(document.size())) +
                               u32(static_cast<std::uint32_t>(document.size() + slide.size())));
    const std::uint32_t edit_at = static_cast<std::uint32_t>(stream.size());
    stream += atom(0x0FF5, u32(0) + std::string(4, '\0') + u32(knobs.edit_loops ? edit_at : 0) + u32(directory_at) +
                               u32(1) + u32(4) + std::string(4, '\0'));
    const std::string user = atom(0x0FF6, u32(0x14) + u32(knobs.header_token) + u32(edit_at) + std::string(8, '\0'));
    return build_compound_file({{"Current User", user}, {"PowerPoint Document", stream}});
}

std::string write_presentation(const TempDir& dir, const Knobs& knobs) {
    const std::string path = dir.file("deck.ppt");
    write_file(path, presentation(knobs));
    return path;
}

// Outline texts shown by reference, 8-bit text atoms, notes with their LF, and the slide's
// comments after every slide (the author is not searched; a picture's box offers no text).
TEST(PptReader, TextsNotesAndCommentsOfABuiltPresentation) {
    TempDir dir;
    const ExtractedText text = extract_ppt(write_presentation(dir, {}));
    EXPECT_FALSE(text.problem());
    EXPECT_EQ(text.match("東京"), (FileMatches{{{"スライド1", 1, "タイトル東京"},
                                                {"スライド1 ノート", 1, "ノートの東京 "},
                                                {"コメント", 1, "コメントの東京"}},
                                               3}));
    EXPECT_EQ(text.match("café"), (FileMatches{{{"スライド1", 1, "Tokyo café"}}, 1}));
    EXPECT_EQ(text.match("太郎"), FileMatches{});
}

Knobs knobs(const std::function<void(Knobs&)>& change) {
    Knobs made;
    change(made);
    return made;
}

TEST(PptReader, DamagedAndHostilePresentations) {
    std::string deep = "x";
    for (int i = 0; i < 40; ++i) deep = container(0x1000, i == 0 ? std::string() : deep);
    struct Case {
        const char* name;
        Knobs knobs;
        ProblemKind kind;
        const char* cause;
        int slide_units;  // places of slide 1 (title, notes) kept before the failure
    };
    const Case cases[] = {
        {"encrypted", knobs([](Knobs& k) { k.header_token = 0xF3D1C4DF; }), ProblemKind::password_protected,
         "encrypted", 0},
        {"edit chain loops", knobs([](Knobs& k) { k.edit_loops = true; }), ProblemKind::damaged, "loops", 0},
        {"slide of another kind", knobs([](Knobs& k) { k.slide_ids = {3}; }), ProblemKind::partly_read, "another kind",
         0},
        {"one slide twice", knobs([](Knobs& k) {
             k.slide_ids = {2, 2};
         }),
         // Both list entries' outline texts belong to persist id 2, so slide 1 shows two titles.
         ProblemKind::partly_read, "used twice", 3},
        {"missing slide", knobs([](Knobs& k) {
             k.slide_ids = {2, 77};
         }),
         ProblemKind::partly_read, "no object 77", 2},
        {"nesting 40 deep", knobs([&deep](Knobs& k) { k.extra_slide_records = deep; }), ProblemKind::partly_read,
         "nest too deep", 0},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = write_presentation(dir, c.knobs);
        ::testing::internal::CaptureStderr();
        const ExtractedText text = extract_ppt(path);
        const std::string diagnostics = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(text.problem()) << c.name;
        EXPECT_EQ(text.problem()->kind, c.kind) << c.name << ": " << text.problem()->detail;
        EXPECT_NE(diagnostics.find(c.cause), std::string::npos) << c.name << ": " << diagnostics;
        EXPECT_EQ(std::count(diagnostics.begin(), diagnostics.end(), '\n'), 1) << c.name;
        // The comments come after every slide, so a failing slide loses them.
        EXPECT_EQ(text.match("東京").records.size(), static_cast<std::size_t>(c.slide_units)) << c.name;
    }
}

}  // namespace
}  // namespace quorvane
