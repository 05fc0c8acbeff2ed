// libFuzzer target: the plain-text reader on arbitrary bytes (UTF-16, UTF-8, CP932, or neither).
#include <cstddef>
#include <cstdint>

#include "fuzz/seeds.hpp"
#include "fuzz/text_drivers.hpp"

using namespace quorvane::fuzzing;

namespace {

std::vector<std::string> make_seeds() {
    std::vector<std::string> seeds = {
        "会議の議事録\r\n第二行 テスト\n\nlast line without end",
        "\xEF\xBB\xBF"
        "BOM の後の本文\r第二行\r\n",
        // CP932: "日本語のテスト\r\n会議" and a half-width katakana line.
        "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x65\x83\x58\x83\x67\r\n\x89\xEF\x8B\x63\n\xB1\xB2\xB3",
        "half UTF-8 日本 then bytes \xFF\xFE\x80\x81 and more",
        "a,b,c\n1,2,3\n\"quoted, field\",x,y\n",
        "<html><body><p>テスト &amp; a</p></body></html>",
        // UTF-16 both ways: "報告\r\n𠮷 ab" and a lone high surrogate, then an odd byte.
        std::string("\xFF\xFE\x31\x58\x4A\x54\r\0\n\0\x42\xD8\xB7\xDF \0a\0\x42\xD8"
                    "b\0\x01",
                    23),
        std::string("\xFE\xFF\x58\x31\x54\x4A\0\r\0\n\xD8\x42\xDF\xB7\0 \0a\xD8\x42\0b", 22),
    };
    for (const char* area : {"docx", "xlsx", "pptx", "pdf"})
        for (const char* ext : {".fodt", ".fods", ".fodp"})
            for (std::string& file : fixture_files(area, ext)) seeds.push_back(std::move(file));
    return seeds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    write_seeds_if_asked(make_seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ScratchDir scratch;
    run_text_reader_input({data, size}, scratch);
    return 0;
}
