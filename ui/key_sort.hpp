// The sort of rows by byte-string keys (the result table's sort by a text column).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvane {

// A list row and its sort key (ColumnSortKeys), as the sort takes them.
struct KeyedRow {
    const std::uint8_t* key;
    std::uint32_t size;  // of the key, in bytes
    std::uint32_t row;
};

// Sorts `rows` by their keys compared byte by byte (a key that is another's beginning first),
// descending when asked; rows of equal keys in ascending row order either way.
//
// A multikey quicksort: it partitions by one byte of the keys at a time and never compares the
// bytes that a group's keys share, so keys with long equal beginnings (paths, file names of one
// pattern) cost little more than short ones, unlike a sort that compares whole keys.
void sort_keyed_rows(std::vector<KeyedRow>& rows, bool descending);

// Sorts the `count` rows from `first` ascending, as sort_keyed_rows does; their keys' first
// `depth` bytes must be equal (0 always does).
void sort_keyed_rows_from(KeyedRow* first, std::size_t count, std::size_t depth);

// Turns rows sorted ascending into descending order, rows of equal keys staying in row order.
void reverse_keeping_ties(std::vector<KeyedRow>& rows);

}  // namespace quorvane
