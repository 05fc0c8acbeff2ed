// Collation keys of a text column and folded row texts, made part by part on several threads.
#include "ui/row_text_keys.hpp"

#include <QString>
#include <algorithm>
#include <cstring>
#include <numeric>
#include <utility>

#include "search/match/text_fold.hpp"
#include "ui/parallel_parts.hpp"

namespace quorvane {

namespace {

// Fewer rows than this a part are made on the calling thread alone.
constexpr std::size_t SMALLEST_PART = 4096;
// The length of a key's beginning: the first few characters' primary weights.
constexpr std::size_t KEY_START_BYTES = 16;
// Fewer rows keyed at once (a poll's rows while the table is sorted) get whole keys.
constexpr std::size_t KEY_STARTS_WORTH = 8192;
// The rows whose key beginnings are compared to decide whether beginnings serve.
constexpr std::size_t SAMPLE_ROWS = 256;

constexpr MatchOptions LETTER_CASE_IGNORED{true, false, false};
// Between the folded fields, so that a filter text never matches across two of them.
constexpr char FIELD_SEPARATOR = '\x1f';

// Where a row's folded text lies in its part's block.
struct Span {
    std::size_t offset;
    std::size_t size;
};

// Where a row's key lies in its part's block, and whether it is whole.
struct KeySpan {
    std::size_t offset;
    std::uint32_t size;
    bool whole;
};

int compare_bytes(const std::uint8_t* a, std::size_t a_size, const std::uint8_t* b, std::size_t b_size) {
    const int bytes = std::memcmp(a, b, std::min(a_size, b_size));
    if (bytes != 0) return bytes;
    return a_size < b_size ? -1 : a_size > b_size ? 1 : 0;
}

}  // namespace

ColumnSortKeys::ColumnSortKeys() = default;

void ColumnSortKeys::reset(int column, TextOf text_of) {
    column_ = column;
    text_of_ = std::move(text_of);
    keys_.clear();
    chunks_.clear();
}

void ColumnSortKeys::extend(std::size_t rows) {
    if (rows <= keys_.size()) return;
    const std::size_t first = keys_.size();
    std::vector<std::uint32_t> added(rows - first);
    std::iota(added.begin(), added.end(), static_cast<std::uint32_t>(first));
    const bool beginnings = added.size() >= KEY_STARTS_WORTH && beginnings_differ(first, rows);
    keys_.resize(rows);
    make_keys(added, beginnings);
}

bool ColumnSortKeys::beginnings_differ(std::size_t first, std::size_t end) {
    std::vector<std::vector<std::uint8_t>> beginnings;
    for (std::size_t sample = 0; sample < SAMPLE_ROWS; ++sample) {
        const std::size_t row = first + (end - first) * sample / SAMPLE_ROWS;
        std::vector<std::uint8_t> key;
        bool whole = false;
        collation_.append_key_start(QString::fromStdString(text_of_(row)), KEY_START_BYTES, key, whole);
        // A whole key is ordered by its beginning alone.
        if (!whole) beginnings.push_back(std::move(key));
    }
    // Vectors of unsigned bytes compare as the keys do: byte by byte, a beginning first.
    std::sort(beginnings.begin(), beginnings.end());
    std::size_t alike = 0;
    for (std::size_t i = 1; i < beginnings.size(); ++i) alike += beginnings[i] == beginnings[i - 1] ? 1 : 0;
    // Beyond one in ten, the whole keys made afterwards would cost more than the beginnings spare.
    return alike * 10 <= SAMPLE_ROWS;
}

void ColumnSortKeys::make_keys(const std::vector<std::uint32_t>& rows, bool beginnings) {
    std::vector<const std::string*> texts;
    texts.reserve(rows.size());
    for (const std::uint32_t row : rows) texts.push_back(&text_of_(row));
    const std::size_t parts = parts_for(texts.size(), hardware_threads(), SMALLEST_PART);
    while (worker_collations_.size() + 1 < parts) worker_collations_.emplace_back(collation_);
    std::vector<std::vector<std::uint8_t>> blocks(parts);
    std::vector<std::vector<KeySpan>> spans(parts);
    std::vector<std::size_t> part_begins(parts);
    run_in_parts(texts.size(), parts, [&](std::size_t part, std::size_t begin, std::size_t end) {
        JapaneseCollation& collation = part == 0 ? collation_ : worker_collations_[part - 1];
        std::vector<std::uint8_t>& block = blocks[part];
        std::vector<KeySpan>& placed = spans[part];
        part_begins[part] = begin;
        placed.reserve(end - begin);
        // Room for the usual keys, so that the block is not copied as it grows; room never
        // written costs no memory.
        std::size_t expected = 0;
        for (std::size_t i = begin; i < end; ++i)
            expected += beginnings ? KEY_START_BYTES + 1 : 16 + 2 * texts[i]->size();
        block.reserve(expected);
        for (std::size_t i = begin; i < end; ++i) {
            // The rows of one file follow each other with the same name and path: one key serves them.
            if (i > begin && *texts[i] == *texts[i - 1]) {
                placed.push_back(placed.back());
                continue;
            }
            const std::size_t offset = block.size();
            const QString text = QString::fromStdString(*texts[i]);
            bool whole = true;
            const std::size_t size = beginnings ? collation.append_key_start(text, KEY_START_BYTES, block, whole)
                                                : collation.append_key(text, block);
            placed.push_back({offset, static_cast<std::uint32_t>(size), whole});
        }
    });
    for (std::size_t part = 0; part < parts; ++part) {
        chunks_.push_back(std::move(blocks[part]));  // a moved vector keeps its bytes where they are
        const std::uint8_t* base = chunks_.back().data();
        for (std::size_t i = 0; i < spans[part].size(); ++i) {
            const KeySpan& span = spans[part][i];
            keys_[rows[part_begins[part] + i]] = {base + span.offset, span.size, span.whole};
        }
    }
}

void ColumnSortKeys::make_whole(std::vector<std::uint32_t> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::erase_if(rows, [this](std::uint32_t row) { return keys_[row].whole; });
    if (!rows.empty()) make_keys(rows, false);
}

bool ColumnSortKeys::unsure(const Key& a, const Key& b) const {
    return !a.whole && b.size >= a.size && std::memcmp(a.bytes, b.bytes, a.size) == 0;
}

void ColumnSortKeys::sort(std::vector<std::uint32_t>& rows, bool descending) {
    std::vector<KeyedRow> sorted;
    sorted.reserve(rows.size());
    for (const std::uint32_t row : rows) sorted.push_back(keyed(row));
    sort_keyed_rows_from(sorted.data(), sorted.size(), 0);
    // A key beginning and the keys after it that start with the same bytes stand in one stretch,
    // where the whole keys, which start with those bytes too, decide the order; before and after
    // the stretch the beginning orders as its whole key would.
    std::vector<std::pair<std::size_t, std::size_t>> stretches;
    std::vector<std::uint32_t> to_make_whole;
    for (std::size_t i = 0; i < sorted.size();) {
        const Key& key = keys_[sorted[i].row];
        std::size_t end = i + 1;
        if (!key.whole) {
            while (end < sorted.size() && unsure(key, keys_[sorted[end].row])) ++end;
            if (end - i > 1) {
                stretches.emplace_back(i, end);
                for (std::size_t j = i; j < end; ++j) to_make_whole.push_back(sorted[j].row);
            }
        }
        i = end;
    }
    if (!stretches.empty()) {
        make_whole(std::move(to_make_whole));
        for (const auto& [begin, end] : stretches) {
            for (std::size_t j = begin; j < end; ++j) sorted[j] = keyed(sorted[j].row);
            sort_keyed_rows_from(sorted.data() + begin, end - begin, KEY_START_BYTES);
        }
    }
    if (descending) reverse_keeping_ties(sorted);
    for (std::size_t i = 0; i < sorted.size(); ++i) rows[i] = sorted[i].row;
}

int ColumnSortKeys::compare(std::size_t a, std::size_t b) {
    if (unsure(keys_[a], keys_[b]) || unsure(keys_[b], keys_[a]))
        make_whole({static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)});
    const Key& x = keys_[a];
    const Key& y = keys_[b];
    return compare_bytes(x.bytes, x.size, y.bytes, y.size);
}

std::string FoldedRowTexts::fold_filter(std::string_view text) { return fold_text(text, LETTER_CASE_IGNORED); }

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
        std::size_t expected = 0;
        for (std::size_t i = begin; i < end; ++i)
            expected += rows[i]->location.size() + rows[i]->preview.size() + rows[i]->path.size() + 2;
        block->reserve(expected + expected / 8);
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
