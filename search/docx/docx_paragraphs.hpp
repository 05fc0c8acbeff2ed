// The paragraph list of a word-processing document's main part, with each paragraph's text.
#pragma once

#include <cstddef>
#include <string_view>

#include "search/paragraph_queue.hpp"

namespace quorvane {

class ZipArchive;

// Reads the main document part `part` of `archive` as it inflates, never holding the whole
// part or a tree of it, and hands every paragraph of its body to `sink` in the order of the
// paragraphs' start tags, numbered from 1, empty ones included. Paragraphs inside tables
// (nested too), content controls and text boxes are listed; a text box's paragraphs are their
// own paragraphs, numbered after the paragraph that anchors them, and their text is not part
// of it. Of alternate content only the first choice is read, never the fallback, so a text box
// stored twice is listed once.
//
// A paragraph's text: the text elements of its runs; tabs give TAB, line breaks and carriage
// returns give LF, a non-breaking hyphen gives "-"; deleted and moved-away text, field codes,
// ruby readings, symbols and optional hyphens give nothing. Elements are told apart by their
// namespace, whatever prefix the part gives it.
//
// Throws std::runtime_error when the part cannot be read, is not well-formed XML or its root
// element is not a WordprocessingML document; whatever `sink` throws passes through.
// Paragraphs handed to `sink` before a failure stay handed over.
void stream_docx_paragraphs(const ZipArchive& archive, std::string_view part, const ParagraphSink& sink);

}  // namespace quorvane
