// The paragraph list of an OpenDocument text document, with each paragraph's text and the comments' text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "search/paragraph_queue.hpp"

namespace quorvane {

class ZipArchive;

// Reads the content part of the text document `archive` as it inflates and hands every
// paragraph of its body ("text:p" and "text:h") to `sink` in the order of their start tags,
// numbered from 1, empty ones included: paragraphs in lists, sections, tables (nested too),
// indexes, and in frames and drawing shapes, whose paragraphs are their own, numbered after
// the paragraph that anchors them, their text not part of it. Paragraph text follows
// OdfBodyWalker's rules: tracked deletions, notes, ruby readings and comments are no part of
// it. Returns the text of the comments ("office:annotation" in the body): every paragraph of
// every comment in document order, joined without a separator, as a word processor's comment
// part joins them once its tags are gone; their authors and dates are left out.
//
// Throws as stream_odf_content does (an encrypted package, no content part, damaged XML, not
// a text document); whatever `sink` throws passes through. Paragraphs handed to `sink` before
// a failure stay handed over.
std::string stream_odt_paragraphs(const ZipArchive& archive, const ParagraphSink& sink);

}  // namespace quorvane
