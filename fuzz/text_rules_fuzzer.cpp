// libFuzzer target: the text rules (snippets, tags, counting, trim, split, UTF-8 repair, the folds).
#include <cstddef>
#include <cstdint>

#include "fuzz/seeds.hpp"
#include "fuzz/text_drivers.hpp"

using namespace quorvane::fuzzing;

namespace {

// Byte 0: the radius (its low six bits) and the matching options (its bits 5 to 7: case, width,
// kana); byte 1: where the rest is cut into text and keyword.
std::vector<std::string> make_seeds() {
    return {
        std::string("\x19\x80") + "前の文章 が長く続いて  その後に会議の議題が来る。\t後ろ\u3000も会議",
        std::string("\x05\xC0") + "<p class=\"x\">text</p> <> < unclosed <b>bold</b>b>",
        std::string("\x00\x40", 2) + "  \u3000 trimmed \u2028\u00A0 ",
        std::string("\x19\x20") + "\xE6\x97\xA5\xFF\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80 bad bytes",
        std::string("\x3F\xF0") + "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
        std::string("\xEA\xA0") + "ＡＢＣとｶﾞｲﾄﾞとﾊﾟﾝとりんごΣίσυφος ｳﾞｧ ゝゞ￥｢ｶﾞｲﾄﾞ abcガイド",
    };
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    write_seeds_if_asked(make_seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    run_text_rules_input({data, size});
    return 0;
}
