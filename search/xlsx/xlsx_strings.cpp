// Flattening spreadsheet rich text from parse events and reading the shared string table.
#include "search/xlsx/xlsx_strings.hpp"

#include "base/unicode_text.hpp"
#include "search/xml/xml_part.hpp"
#include "search/xml/xml_stream.hpp"

namespace quorvane {

void RichTextCollector::begin_item(int item_depth, std::string& out) {
    out_ = &out;
    item_depth_ = item_depth;
    run_depth_ = 0;
    text_depth_ = 0;
}

void RichTextCollector::begin_text(int depth, std::string& out) {
    begin_item(depth, out);
    open_text(depth);
}

void RichTextCollector::start_element(std::string_view local, int depth) {
    if (out_ == nullptr || text_depth_ != 0) return;  // elements inside a text element add nothing
    if (depth == item_depth_ + 1) {
        if (local == "t") {
            open_text(depth);
        } else if (local == "r") {
            run_depth_ = depth;
        }
        // "rPh" (phonetic run) and "phoneticPr" are reading aids, not text.
    } else if (depth == item_depth_ + 2 && run_depth_ != 0 && local == "t") {
        open_text(depth);
    }
}

bool RichTextCollector::end_element(int depth) {
    if (out_ == nullptr) return false;
    if (depth == text_depth_) close_text();
    if (depth == run_depth_) run_depth_ = 0;
    if (depth != item_depth_) return false;
    out_ = nullptr;
    return true;
}

void RichTextCollector::text(std::string_view piece, int depth) {
    if (out_ != nullptr && text_depth_ != 0 && depth == text_depth_) out_->append(piece);
}

void RichTextCollector::open_text(int depth) {
    text_depth_ = depth;
    text_start_ = out_->size();
}

void RichTextCollector::close_text() {
    text_depth_ = 0;
    // Most texts hold no escape and stay as they were appended.
    if (out_->find("_x", text_start_) == std::string::npos) return;
    std::string decoded = decode_office_escapes(std::string_view(*out_).substr(text_start_));
    out_->resize(text_start_);
    out_->append(decoded);
}

namespace {

// The string items of a shared strings part, each <si> child of the root in turn.
class SharedStringItems final : public XmlEvents {
public:
    SharedStringItems(std::string& buffer, std::vector<std::uint64_t>& ends) : buffer_(buffer), ends_(ends) {}

    void start_element(const XmlStartTag& tag) override {
        if (collector_.active()) {
            collector_.start_element(tag.local, tag.depth);
        } else if (tag.depth == 2 && tag.local == "si") {
            collector_.begin_item(tag.depth, buffer_);
        }
    }

    void end_element(int depth) override {
        if (collector_.end_element(depth)) ends_.push_back(buffer_.size());
    }

    void text(std::string_view piece, int depth) override { collector_.text(piece, depth); }

private:
    std::string& buffer_;
    std::vector<std::uint64_t>& ends_;
    RichTextCollector collector_;
};

}  // namespace

SharedStrings SharedStrings::read(const ZipArchive& archive, std::string_view part) {
    SharedStrings table;
    SharedStringItems items(table.buffer_, table.ends_);
    stream_xml_part(archive, part, items);
    table.buffer_.shrink_to_fit();
    table.ends_.shrink_to_fit();
    // A string is used once per cell that refers to it: the table is checked here once instead.
    // Its strings are made of whole characters (expat's, or escapes decoded whole), so each
    // string of a sound buffer is sound.
    table.all_valid_utf8_ = is_valid_utf8(table.buffer_);
    return table;
}

std::optional<std::string_view> SharedStrings::at(std::size_t index) const {
    if (index >= ends_.size()) return std::nullopt;
    const std::uint64_t begin = index == 0 ? 0 : ends_[index - 1];
    return std::string_view(buffer_).substr(begin, ends_[index] - begin);
}

}  // namespace quorvane
