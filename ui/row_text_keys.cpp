// Collation keys of a text column and folded row texts, made part by part on several threads.
#include "ui/row_text_keys.hpp"

#include <QString>
#include <algorithm>
#include <cstring>

#include "search/match/text_fold.hpp"
#include "ui/parallel_parts.hpp"

namespace quorvane {

namespace {

// Fewer rows than this a part are made on the calling thread alone.
constexpr std::size_t SMALLEST_PART = 4096;

constexpr MatchOptions LETTER_CASE_IGNORED{true, false, false};
// Between the folded fields, so that a filter text never matches across two of them.
constexpr char FIELD_SEPARATOR = '\x1f';

// Where a row's key or folded text lies in its part's block.
struct Span {
    std::size_t offset;
    std::size_t size;
};

}  // namespace

ColumnSortKeys::ColumnSortKeys() = default;

void ColumnSortKeys::reset(int column) {
    column_ = column;
    keys_.clear();
    chunks_.clear();
}

void ColumnSortKeys::extend(const std::vector<const std::string*>& texts) {
    const std::size_t parts = parts_for(texts.size(), hardware_threads(), SMALLEST_PART);
    while (worker_collations_.size() + 1 < parts) worker_collations_.emplace_back(collation_);
    std::vector<std::vector<std::uint8_t>> blocks(parts);
    std::vector<std::vector<Span>> spans(parts);
    run_in_parts(texts.size(), parts, [&](std::size_t part, std::size_t begin, std::size_t end) {
        const JapaneseCollation& collation = part == 0 ? collation_ : worker_collations_[part - 1];
        std::vector<std::uint8_t>& block = blocks[part];
        std::vector<Span>& placed = spans[part];
        placed.reserve(end - begin);
        for (std::size_t i = begin; i < end; ++i) {
            // The rows of one file follow each other with the same name and path: one key serves them.
            if (i > begin && *texts[i] == *texts[i - 1]) {
                placed.push_back(placed.back());
                continue;
            }
            const std::size_t offset = block.size();
            const std::size_t size = collation.append_key(QString::fromStdString(*texts[i]), block);
            placed.push_back({offset, size});
        }
    });
    keys_.reserve(keys_.size() + texts.size());
    for (std::size_t part = 0; part < parts; ++part) {
        chunks_.push_back(std::move(blocks[part]));  // a moved vector keeps its bytes where they are
        const std::uint8_t* base = chunks_.back().data();
        for (const Span& span : spans[part]) keys_.push_back({base + span.offset, span.size});
    }
}

int ColumnSortKeys::compare(std::size_t a, std::size_t b) const {
    const Key& x = keys_[a];
    const Key& y = keys_[b];
    const int bytes = std::memcmp(x.bytes, y.bytes, std::min(x.size, y.size));
    if (bytes != 0) return bytes;
    return x.size < y.size ? -1 : x.size > y.size ? 1 : 0;
}

void FoldedRowTexts::clear() {
    texts_.clear();
    chunks_.clear();
}

void FoldedRowTexts::extend(const std::vector<const ResultRow*>& rows) {
    const std::size_t parts = parts_for(rows.size(), hardware_threads(), SMALLEST_PART);
    std::vector<std::unique_ptr<std::string>> blocks(parts);
    std::vector<std::vector<Span>> spans(parts);
    run_in_parts(rows.size(), parts, [&](std::size_t part, std::size_t begin, std::size_t end) {
        auto block = std::make_unique<std::string>();
        std::vector<Span>& placed = spans[part];
        placed.reserve(end - begin);
        for (std::size_t i = begin; i < end; ++i) {
            const ResultRow& row = *rows[i];
            // The file name is the path's last component: the path holds whatever the name holds.
            const std::size_t offset = block->size();
            append_folded(row.location, LETTER_CASE_IGNORED, *block);
            block->push_back(FIELD_SEPARATOR);
            append_folded(row.preview, LETTER_CASE_IGNORED, *block);
            block->push_back(FIELD_SEPARATOR);
            append_folded(row.path, LETTER_CASE_IGNORED, *block);
            placed.push_back({offset, block->size() - offset});
        }
        blocks[part] = std::move(block);
    });
    texts_.reserve(texts_.size() + rows.size());
    for (std::size_t part = 0; part < parts; ++part) {
        const char* base = blocks[part]->data();
        for (const Span& span : spans[part]) texts_.emplace_back(base + span.offset, span.size);
        chunks_.push_back(std::move(blocks[part]));
    }
}

}  // namespace quorvane
