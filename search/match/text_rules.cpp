// The counting rule and tag removal that every reader shares.
#include "search/match/text_rules.hpp"

namespace quorvane {

std::int64_t count_occurrences(std::string_view text, std::string_view keyword) {
    if (keyword.empty() || text.size() < keyword.size()) return 0;
    return count_occurrences(text, SubstringFinder(keyword));
}

std::int64_t count_occurrences(std::string_view text, const SubstringFinder& keyword) {
    const std::size_t length = keyword.needle().size();
    if (length == 0) return 0;
    std::int64_t count = 0;
    for (std::size_t hit = keyword.find(text); hit != std::string_view::npos; hit = keyword.find(text, hit + length))
        ++count;
    return count;
}

std::string strip_tags(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t lt = text.find('<', pos);
        if (lt == std::string_view::npos) {
            out.append(text.substr(pos));
            break;
        }
        out.append(text.substr(pos, lt - pos));
        const std::size_t gt = text.find('>', lt + 1);
        if (gt == std::string_view::npos) {
            // No tag can close any more: the rest stays as it is.
            out.append(text.substr(lt));
            break;
        }
        if (gt == lt + 1) {
            // "<>" is not a tag; keep the "<" and go on with the ">" as plain text.
            out += '<';
            pos = lt + 1;
            continue;
        }
        pos = gt + 1;
    }
    return out;
}

}  // namespace quorvane
