// The shared texts of a search run.
#include "searchrun/run_texts.hpp"

#include "base/unicode_text.hpp"
#include "searchrun/keywords.hpp"

namespace quorvane {

// Checks typed input before a run and words its progress, end and problems. The keyword check
// comes first and returns at once, so with both inputs blank only its warning shows and the lists
// stay empty. Callers test `problem` before using the rest.
RunInput check_run_input(std::string_view keyword_text, const std::vector<std::string>& folder_fields) {
    RunInput input;
    input.keyword_text = std::string(trim_whitespace(keyword_text));
    if (input.keyword_text.empty()) {
        input.problem = "検索キーワードを入力してください。";
        return input;
    }
    input.keywords = split_keywords(input.keyword_text);
    for (const std::string& field : folder_fields) {
        std::string folder(trim_whitespace(field));
        // Blank fields are skipped but repeats stay: " /a ", "" and "/a" give two folders.
        if (!folder.empty()) input.folders.push_back(std::move(folder));
    }
    if (input.folders.empty()) input.problem = "少なくとも1つの検索対象フォルダを指定してください。";
    return input;
}

std::string progress_text(const StatusMessage& status) {
    return "検索中... " + std::to_string(status.searched_files) + "/" + std::to_string(status.total_files) +
           " ファイル";
}

std::string final_status_text(const DoneMessage& done) {
    // A cancelled run still reports the whole list's size: 2 hits before stopping among 10 files
    // reads 10 and 2.
    const std::string counts =
        std::to_string(done.total_files) + " ファイル中 " + std::to_string(done.matched_files) + " ファイルにヒット";
    return done.cancelled ? "検索中止: " + counts + "（中断時点）" : "検索完了: " + counts;
}

const char* problem_kind_text(ProblemKind kind) {
    switch (kind) {
        case ProblemKind::password_protected:
            return "パスワード保護";
        case ProblemKind::damaged:
            return "破損";
        case ProblemKind::unreadable:
            return "読み取り不可";
        case ProblemKind::over_limit:
            return "上限超過";
        case ProblemKind::partly_read:
            return "一部のみ";
        case ProblemKind::no_text:
            return "テキストなし";
    }
    // A value without a case gets the word for damaged, never a null pointer.
    return "破損";
}

std::string problem_count_text(std::size_t count) { return "読み込めないファイル: " + std::to_string(count) + " 件"; }

}  // namespace quorvane
