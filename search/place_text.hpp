// The whole text of one place of a file (a page, a paragraph, a cell, a slide, a line), read anew for the preview.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/file_stamp.hpp"
#include "search/document_source.hpp"
#include "search/match/extracted_text.hpp"
#include "search/reader.hpp"

namespace quorvane {

// The preview's limit on a place's text, in characters (code points).
inline constexpr std::size_t PLACE_TEXT_MAX_CHARACTERS = 100000;

// What reading a place gave.
enum class PlaceTextState {
    found,      // the place's text is in `text`
    changed,    // the file's size or modification time differ from the search's; `text` as it is now
    vanished,   // the file is gone (or cannot be examined any more)
    not_found,  // the file holds no place of that location now
};

struct PlaceText {
    PlaceTextState state = PlaceTextState::not_found;
    std::string text;                    // valid UTF-8
    bool cut = false;                    // true when the text was cut at the limit
    std::optional<ReadProblem> problem;  // what the reader noted, if anything
};

// The file at `path` read whole by the reader of its format into the kept-text form. This is the
// one place the preview reads a file. A document goes through `documents` when given (the
// extraction cache, which replays the reading kept by the search), else through its reader.
// Lets out what the readers let out (ReaderFailure, running out of memory).
ExtractedText read_kept_text(const std::string& path, ReaderContext& context, DocumentSource* documents = nullptr);

// The text of the place `location` in `text`: the line of that number for a plain text
// ("行{n}"), else the texts of every place with that label, in reading order, one per line
// (several shapes of one slide share its label). Nothing when there is none.
std::optional<std::string> text_at_location(const ExtractedText& text, std::string_view location);

// `text` cut after `max_characters` code points (on a whole character); returns whether it cut.
bool cut_to_characters(std::string& text, std::size_t max_characters);

// The text of the place `location` of the file at `path`, read anew: vanished when the file is
// gone; changed when `searched` is given and the file's stamp differs from it (the text then as
// it is now, if the place is still there); cut at `max_characters`. Never throws but for
// running out of memory: a reader's failure gives not_found with the failure as its problem.
PlaceText read_place_text(const std::string& path, std::string_view location, const std::optional<FileStamp>& searched,
                          ReaderContext& context, std::size_t max_characters = PLACE_TEXT_MAX_CHARACTERS,
                          DocumentSource* documents = nullptr);

}  // namespace quorvane
