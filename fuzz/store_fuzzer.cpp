// libFuzzer target: the settings and history files' readers, writers and rules.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>

#include "fuzz/seeds.hpp"
#include "fuzz/store_driver.hpp"

using namespace quorvane::fuzzing;

namespace {

// Each seed is written out as both the settings and the history file, so the object seeds mainly
// exercise the settings loader and the array seeds the history loader. The mistyped, extreme and
// deeply nested values probe the fallbacks.
std::vector<std::string> make_seeds() {
    return {
        "{\n  \"folders\": [\n    \"/home/user/文書\",\n    \"\",\n    \"\",\n    \"\",\n    \"\"\n  ],\n"
        "  \"image_path\": \"\",\n  \"display_text\": \"ようこそ\",\n  \"display_font_family\": \"Meiryo\",\n"
        "  \"display_font_size\": 12,\n  \"extra\": {\"kept\": [1, 2.5, true, null]}\n}",
        "[\n  \"会議 議事録\",\n  \"テスト\",\n  \"a\"\n]",
        "{\"display_font_size\": \"\uFF11\uFF14\", \"folders\": \"not a list\", \"display_text\": 3}",
        "{\"display_font_size\": 1e308, \"x\": -0.0, \"y\": 18446744073709551615, \"z\": -9223372036854775808}",
        "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]",
        "\"just a text\"",
    };
}

// The data folder lives in a scratch folder for the whole run.
const ScratchDir& appdata() {
    // Built on the first call and then kept, so every input of the run shares one folder.
    static const ScratchDir folder;
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Comes first because a seed-writing run ends the process here, before the scratch folder is
    // made or APPDATA changed.
    write_seeds_if_asked(make_seeds);
    ::setenv("APPDATA", appdata().path().c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Both files are overwritten before anything is loaded, so neither carries content over from
    // the previous input.
    run_store_input({data, size});
    return 0;
}
