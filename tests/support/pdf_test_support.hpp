// Test helpers for the PDF reader: small hand-written PDF documents, built in the tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace quorvane::testing {

// One annotation of a test page.
struct TestAnnotation {
    TestAnnotation(std::string subtype, std::string contents, std::string shown_text = {})
        : subtype(std::move(subtype)), contents(std::move(contents)), shown_text(std::move(shown_text)) {}

    std::string subtype;     // the annotation's /Subtype: Text, FreeText, Link, Popup...
    std::string contents;    // its /Contents (UTF-8; written as UTF-16 when not ASCII); none when empty
    std::string shown_text;  // when not empty: an appearance stream that shows this text
};

// One page of a test document. Each line is drawn on its own baseline, one under the other:
// ASCII lines in Helvetica, other lines in a Japanese CID font (Adobe-Japan1, not embedded).
struct TestPage {
    TestPage(std::vector<std::string> lines = {}, std::vector<TestAnnotation> annotations = {})
        : lines(std::move(lines)), annotations(std::move(annotations)) {}

    std::vector<std::string> lines;
    std::vector<TestAnnotation> annotations;
    bool image = false;  // draws a small picture under the text, like a scanned page
};

// A complete PDF file (header, objects, cross-reference table, trailer) holding the pages.
// `declared_page_count` >= 0 replaces the page tree's /Count, so that the tree promises pages
// that are not there.
std::string make_test_pdf(const std::vector<TestPage>& pages, int declared_page_count = -1);

// A one-page PDF of a few hundred bytes whose page shows a 100-character line 10^depth times,
// through forms nested `depth` deep that each draw the next one ten times.
std::string make_text_bomb_pdf(int depth);

// Writes a copy of the PDF at `source` to `target`, encrypted (AES-256) with the user password
// `user_password` and an owner password. Fails the test on error.
void write_encrypted_copy(const std::string& source, const std::string& target, const std::string& user_password);

}  // namespace quorvane::testing
