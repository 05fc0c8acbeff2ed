// The paragraph list of a word-processing document's main part, with each paragraph's text.
#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <functional>
#include <string_view>

namespace quorvane {

// Receives one paragraph: its number (from 1) and its text.
using DocxParagraphSink = std::function<void(std::size_t number, std::string_view text)>;

// Walks the body of a parsed main document part ("word/document.xml") and hands every
// paragraph to `sink` in the order of the paragraphs' start tags, numbered from 1, empty ones
// included. Paragraphs inside tables (nested too), content controls and text boxes are listed;
// a text box's paragraphs are their own paragraphs, numbered after the paragraph that anchors
// them, and their text is not part of it. Of alternate content only the first choice is read,
// never the fallback, so a text box stored twice is listed once.
//
// A paragraph's text: the text elements of its runs; tabs give TAB, line breaks and carriage
// returns give LF, a non-breaking hyphen gives "-"; deleted and moved-away text, field codes,
// ruby readings, symbols and optional hyphens give nothing.
//
// Works without recursion. Throws std::runtime_error when the root element is not a
// WordprocessingML document; whatever `sink` throws passes through. Paragraphs handed to
// `sink` before a failure stay handed over.
void walk_docx_paragraphs(const pugi::xml_document& document, const DocxParagraphSink& sink);

}  // namespace quorvane
