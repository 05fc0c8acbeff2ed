// The window's result rows: an append-only list that takes rows over in whole blocks.
#pragma once

#include <cstddef>
#include <vector>

#include "searchrun/result_row.hpp"

namespace quorvane {

// The rows of a run in order, held in the blocks in which they arrived. Appending a block moves
// no row and touches no row, so the cost of taking a poll's rows does not grow with their number
// or with the rows already held; a row is found by its index in logarithmic time.
class ResultList {
public:
    std::size_t size() const { return ends_.empty() ? 0 : ends_.back(); }
    bool empty() const { return ends_.empty(); }

    // The row at `index`, which must be below size().
    const ResultRow& operator[](std::size_t index) const;
    // The first row; the list must not be empty.
    const ResultRow& front() const { return blocks_.front().front(); }

    // Appends the rows of `blocks` in order, taking each block over; empty blocks are dropped.
    void append(std::vector<std::vector<ResultRow>>&& blocks);
    // Appends the rows of `block` in order, taking it over.
    void append(std::vector<ResultRow>&& block);
    void clear();

    // The rows in order, block after block; no block is empty.
    const std::vector<std::vector<ResultRow>>& blocks() const { return blocks_; }

private:
    std::vector<std::vector<ResultRow>> blocks_;
    std::vector<std::size_t> ends_;  // ends_[i]: the rows in blocks_[0..i]
};

}  // namespace quorvane
