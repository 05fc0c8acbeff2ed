// What the result table's sort and filter compare: the collation keys of one text column and the rows' folded texts.
#pragma once

#include <cstddef>
#include <cstdint>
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
// Threads: the object belongs to the thread that calls it (the window's). `extend` lends each
// further worker thread one collator of worker_collations_ and a part of the texts, and joins
// them all before it returns; a worker writes only the key bytes and places of its own part.
class ColumnSortKeys {
public:
    ColumnSortKeys();

    // The column whose keys these are; -1 before the first reset.
    int column() const { return column_; }
    std::size_t size() const { return keys_.size(); }
    // Forgets every key; the keys made from now on are of `column`.
    void reset(int column);
    // Appends the keys of `texts`, the column's texts of the rows from size() on, in order.
    // Throws std::bad_alloc, or std::runtime_error when ICU cannot clone a worker's collator.
    void extend(const std::vector<const std::string*>& texts);

    // Row `row` and its key, for sort_keyed_rows; valid while the keys are neither reset nor gone.
    KeyedRow keyed(std::size_t row) const {
        return {keys_[row].bytes, static_cast<std::uint32_t>(keys_[row].size), static_cast<std::uint32_t>(row)};
    }
    // Compares the keys of rows `a` and `b`: negative, 0 or positive as a's text collates before,
    // alike or after b's.
    int compare(std::size_t a, std::size_t b) const;

private:
    struct Key {
        const std::uint8_t* bytes;  // in one of chunks_
        std::size_t size;
    };

    int column_ = -1;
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
