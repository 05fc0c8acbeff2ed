// What the result table's sort and filter compare: the collation keys of one text column and the rows' folded texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "searchrun/result_row.hpp"
#include "ui/japanese_collation.hpp"
#include "ui/key_sort.hpp"

namespace quorvane {

// The collation keys of one text column, one per row of the list, in list order, their bytes
// side by side in a few blocks. Keys of many rows are made on several threads.
//
// When many rows are keyed at once and a sample shows their texts' keys to differ early (as
// snippets and file names do, paths seldom), only each key's first KEY_START_BYTES bytes are made
// at first, a fraction of the cost for a long text. A row whose key beginning leaves its order
// open (another row's key starts with the same bytes) gets its whole key when a sort or a
// comparison comes to it, so the order is always that of whole keys.
//
// Threads: the object belongs to the thread that calls it (the window's). `extend` and the
// completion of many keys lend each further worker thread one collator of worker_collations_
// and a part of the rows, and join them all before they return; a worker writes only the key
// bytes and places of its own part, and reads the rows' texts, which nobody changes meanwhile.
class ColumnSortKeys {
public:
    // The column's text of a list row.
    using TextOf = std::function<const std::string&(std::size_t row)>;

    ColumnSortKeys();

    // The column whose keys these are; -1 before the first reset.
    int column() const { return column_; }
    // Forgets every key; the keys made from now on are of `column`, whose texts `text_of` gives
    // (it must stay valid until the next reset).
    void reset(int column, TextOf text_of);
    // Makes the keys of the rows from the first not keyed yet up to `rows`. Throws std::bad_alloc, or
    // std::runtime_error when ICU cannot clone a worker's collator.
    void extend(std::size_t rows);

    // Sorts the list rows `rows` (all keyed) by their texts, descending when asked, rows of equal
    // texts in ascending row order either way. Throws as extend does.
    void sort(std::vector<std::uint32_t>& rows, bool descending);
    // Compares the texts of rows `a` and `b`: negative, 0 or positive as a's text collates before,
    // alike or after b's.
    int compare(std::size_t a, std::size_t b);

private:
    struct Key {
        const std::uint8_t* bytes;  // in one of chunks_
        std::uint32_t size;
        bool whole;  // the whole key, or only its beginning
    };

    KeyedRow keyed(std::size_t row) const {
        return {keys_[row].bytes, keys_[row].size, static_cast<std::uint32_t>(row)};
    }
    // Whether key `a` is a beginning that key `b` starts with, so that only a's whole key orders them.
    bool unsure(const Key& a, const Key& b) const;
    // Whether the first keys of a sample of the rows [first, end) tell the texts apart.
    bool beginnings_differ(std::size_t first, std::size_t end);
    // Makes the keys of the list rows `rows`, whole or only their beginnings, into keys_.
    void make_keys(const std::vector<std::uint32_t>& rows, bool beginnings);
    // Makes the whole keys of those of `rows` (list rows) whose keys are only beginnings.
    void make_whole(std::vector<std::uint32_t> rows);

    int column_ = -1;
    TextOf text_of_;
    std::vector<Key> keys_;
    // The bytes of the keys, one block per part of an extend; a block never changes once made.
    std::vector<std::vector<std::uint8_t>> chunks_;
    JapaneseCollation collation_;                       // for the calling thread's part
    std::vector<JapaneseCollation> worker_collations_;  // one per further worker, made at first need
};

// The rows' folded texts (location, snippet and path, letter case folded), one per row of the
// list, in list order; the filter looks for its folded text in them. Long extensions fold on
// several threads, under the same contract as ColumnSortKeys::extend.
class FoldedRowTexts {
public:
    std::size_t size() const { return texts_.size(); }
    // A filter text folded as the rows' texts are, for holds().
    static std::string fold_filter(std::string_view text);
    void clear();
    // Appends the folded texts of `rows`, the list's rows from size() on, in order.
    void extend(const std::vector<const ResultRow*>& rows);
    // Whether row `row`'s folded text holds `needle`, itself folded.
    bool holds(std::size_t row, std::string_view needle) const {
        return texts_[row].find(needle) != std::string_view::npos;
    }

private:
    std::vector<std::string_view> texts_;  // into chunks_
    // The folded texts, one block per part of an extend, each behind a pointer of its own so
    // that the views stay valid whatever the vector does; a block never changes once made.
    std::vector<std::unique_ptr<std::string>> chunks_;
};

}  // namespace quorvane
