// The slides of an OpenDocument presentation: the shapes' texts, the notes, the comments.
#pragma once

#include <string>
#include <vector>

#include "search/match/unit_sink.hpp"

namespace quorvane {

class ZipArchive;

// Reads the content part of the presentation `archive` as it inflates and adds to `out`, for
// each slide ("draw:page", numbered from 1 in order, hidden ones too): "スライド{n}" for every
// shape whose text is not empty, in the slide's order, groups flattened; then
// "スライド{n} ノート" with the notes ("presentation:notes"): the text of each of its shapes
// that offers one, each followed by LF. A text box offers its paragraphs joined by LF, a table
// one text per cell row by row, a drawing shape (rectangle, custom shape...) its paragraphs when
// it has any; pictures, embedded objects and slide thumbnails offer none. Returns the slides'
// comments ("officeooo:annotation" or "office:annotation" on a slide): one text per slide that
// has any, its comments' texts joined without a separator, each comment's paragraphs by LF, as
// a presentation's comment part per slide joins them once its tags are gone; authors and dates
// are left out. The caller adds them after the slides.
//
// Throws as stream_odf_content does (an encrypted package, no content part, damaged XML, not a
// presentation); the places of the slides before a failure, and of the shapes of its slide
// read before it, stay added.
std::vector<std::string> add_odp_slides(const ZipArchive& archive, UnitSink& out);

}  // namespace quorvane
