// The shared texts of a search run.
#include "searchrun/run_texts.hpp"

#include "base/unicode_text.hpp"
#include "searchrun/keywords.hpp"

namespace quorvane {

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
    const std::string counts =
        std::to_string(done.total_files) + " ファイル中 " + std::to_string(done.matched_files) + " ファイルにヒット";
    return done.cancelled ? "検索中止: " + counts + "（中断時点）" : "検索完了: " + counts;
}

}  // namespace quorvane
