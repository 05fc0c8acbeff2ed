// The window's result rows.
#include "ui/result_list.hpp"

#include <algorithm>
#include <utility>

namespace quorvane {

const ResultRow& ResultList::operator[](std::size_t index) const {
    // The first block whose end lies beyond the index holds the row.
    const auto end = std::upper_bound(ends_.begin(), ends_.end(), index);
    const auto block = static_cast<std::size_t>(end - ends_.begin());
    const std::size_t start = block == 0 ? 0 : ends_[block - 1];
    return blocks_[block][index - start];
}

void ResultList::append(std::vector<ResultRow>&& block) {
    if (block.empty()) return;
    const std::size_t end = size() + block.size();
    blocks_.push_back(std::move(block));
    ends_.push_back(end);
}

void ResultList::append(std::vector<std::vector<ResultRow>>&& blocks) {
    for (std::vector<ResultRow>& block : blocks) append(std::move(block));
    blocks.clear();
}

void ResultList::clear() {
    blocks_.clear();
    ends_.clear();
}

}  // namespace quorvane
