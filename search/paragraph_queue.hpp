// The paragraphs of a word-processing document on their way to the sink, shared by the DOCX and
// ODT readers: handed over in number order although an anchoring paragraph closes last.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace quorvane {

// Receives one paragraph: its number (from 1) and its text.
using ParagraphSink = std::function<void(std::size_t number, std::string_view text)>;

// The text a paragraph of plain string text hands over; other text types give theirs through
// their own text_of, found by argument-dependent lookup.
inline std::string_view text_of(const std::string& text) { return text; }

// The paragraphs met so far, each with its `Text` (std::string, or OdfText). A paragraph is
// handed to the sink once it and every paragraph before it are closed, so the sink sees them in
// number order although an anchoring paragraph closes after the paragraphs of the text boxes or
// frames inside it. The queue holds only the open paragraphs and the closed ones after the
// first open one.
template <typename Text>
class ParagraphQueue {
public:
    explicit ParagraphQueue(const ParagraphSink& sink) : sink_(sink) {}

    // Opens the next paragraph; returns its index.
    std::size_t open() {
        pending_.emplace_back();
        return first_ + pending_.size() - 1;
    }

    // The text of an open paragraph. It stays in place until the paragraph is handed over,
    // whatever is opened or handed over meanwhile (a deque keeps its elements where they are).
    Text& text(std::size_t paragraph) { return pending_[paragraph - first_].text; }

    // Closes `paragraph`, and hands over the closed paragraphs at the front. Lets out what the
    // sink throws.
    void close(std::size_t paragraph) {
        pending_[paragraph - first_].closed = true;
        while (!pending_.empty() && pending_.front().closed) {
            const Text done = std::move(pending_.front().text);
            pending_.pop_front();
            ++first_;
            sink_(first_, text_of(done));
        }
    }

private:
    struct Pending {
        Text text;
        bool closed = false;
    };
    const ParagraphSink& sink_;
    std::deque<Pending> pending_;  // from paragraph `first_` on
    std::size_t first_ = 0;        // the index of the first paragraph not handed over yet
};

}  // namespace quorvane
