// The plain-text reader's entry: a file read whole and decoded, its lines kept.
#pragma once

#include <string>

#include "search/match/extracted_text.hpp"
#include "search/reader.hpp"

namespace quorvane {

// The plain-text reader: the file read whole and decoded (UTF-16 when it starts with a UTF-16
// byte-order mark, else UTF-8, else CP932), its lines kept.
// The text returned holds the memory of scratch.text, which scratch.keep takes back once the
// text is done with. A file that cannot be read gives an empty text, without a diagnostic,
// holding its problem (take_problem).
ExtractedText extract_text_based(const std::string& path, WholeTextScratch& scratch);

}  // namespace quorvane
