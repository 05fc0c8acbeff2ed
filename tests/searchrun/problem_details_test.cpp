// The failures list's Japanese details: the readers' phrases, the places before them, and what
// only a library said.
#include <gtest/gtest.h>

#include <string>

#include "searchrun/problem_details.hpp"

namespace quorvane {
namespace {

struct DetailCase {
    const char* english;
    const char* japanese;
};

const DetailCase DETAIL_CASES[] = {
    // The causes as readers name them, alone and after the places they failed in.
    {"no page holds text (scanned images?)", "テキストを含むページがありません (スキャン画像の可能性があります)"},
    {"the document is protected by a password", "パスワードで保護されています"},
    {"not a ZIP archive: Not a zip archive", "ZIP 形式ではありません: Not a zip archive"},
    {"sheet \"売上: 4月\": cannot read entry xl/comments1.xml: damaged compressed data",
     "シート \"売上: 4月\": ZIP の項目 xl/comments1.xml を読み取れません: 圧縮されたデータが壊れています"},
    {"sheet \"A\": xl/worksheets/sheet1.xml: XML error at line 3, column 14: mismatched tag",
     "シート \"A\": xl/worksheets/sheet1.xml: XML の誤り (3 行 14 桁目): mismatched tag"},
    {"page 7, annotations: cannot load annotation", "7 ページの注釈: cannot load annotation"},
    {"page 7: syntax error in content stream", "7 ページ: syntax error in content stream"},
    {"スライド3 ノート: ppt/notesSlides/notesSlide3.xml: not a notes part",
     "スライド3 ノート: ppt/notesSlides/notesSlide3.xml: notes の部分ではありません"},
    {"slide 4 (rId9) has no part in the package", "スライド 4 (rId9) の部分がパッケージにありません"},
    {"cannot read entry ppt/slides/slide2.xml: Compressed data invalid (the parts of one presentation may inflate "
     "to 268435456 bytes in all)",
     "ZIP の項目 ppt/slides/slide2.xml を読み取れません: Compressed data invalid (1 "
     "つのプレゼンテーションの部分は合わせて "
     "268435456 バイトまでしか展開しません)"},
    {"compound file: the stream Root Entry/Workbook is larger than the file",
     "複合ファイル: ストリーム Root Entry/Workbook がファイルより大きくなっています"},
    {"Word document: the piece table lies outside the table stream",
     "Word 文書: 断片の表が表のストリームの外にあります"},
    {"presentation: object 12 is used twice", "プレゼンテーション: オブジェクト 12 が二度使われています"},
    {"sheet \"S\": BIFF: a string runs past its records",
     "シート \"S\": BIFF レコード: 文字列がそのレコードの外まで続いています"},
    {"not a presentation: the compound file has no Current User stream",
     "プレゼンテーションではありません: 複合ファイルに Current User ストリームがありません"},
    {"the shared string table declares 90000000 strings; at most 4000000 are read",
     "共有文字列の表が 90000000 個の文字列を宣言しています。読み取るのは 4000000 個までです"},
    {"word/comments.xml: cannot open entry word/comments.xml: Read error",
     "word/comments.xml: ZIP の項目 word/comments.xml を開けません: Read error"},
    {"cannot list the folder: Permission denied", "フォルダの中身を一覧にできません: Permission denied"},
    {"unknown failure", "原因の分からない失敗です"},
    // What only a library said: its words after a Japanese lead.
    {"no objects found", "読み取りエラー: no objects found"},
    {"", ""},
    // A place whose cause no phrase names keeps the cause as given.
    {"sheet \"A\": something new", "シート \"A\": something new"},
};

class ProblemDetail : public ::testing::TestWithParam<DetailCase> {};

TEST_P(ProblemDetail, IsWordedInJapanese) { EXPECT_EQ(problem_detail_text(GetParam().english), GetParam().japanese); }

INSTANTIATE_TEST_SUITE_P(Details, ProblemDetail, ::testing::ValuesIn(DETAIL_CASES),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(ProblemDetail, AHostileNameNestingPlacesStaysBoundedAndWhole) {
    // A sheet named to look like places within places, thousands deep: worded to a depth, the
    // rest kept; no stack runs out.
    std::string detail;
    for (int i = 0; i < 2000; ++i) detail += "sheet \"x\": ";
    detail += "unknown failure";
    const std::string japanese = problem_detail_text(detail);
    EXPECT_TRUE(japanese.starts_with("シート \"x\": シート \"x\": ")) << japanese.substr(0, 80);
    EXPECT_TRUE(japanese.ends_with("unknown failure") || japanese.ends_with("原因の分からない失敗です"));

    const std::string huge = std::string(1 << 20, 'a') + ": unknown failure";
    EXPECT_EQ(problem_detail_text(huge), std::string(LIBRARY_MESSAGE_LEAD) + huge);
}

}  // namespace
}  // namespace quorvane
