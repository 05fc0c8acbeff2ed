// A multikey quicksort of rows by byte-string keys, ties in row order.
#include "ui/key_sort.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

namespace quorvane {

namespace {

// Groups of at most this many rows are sorted by comparing their keys whole.
constexpr std::size_t SMALL_GROUP = 16;

// The key's byte at `depth` plus one, or 0 past its end: the end sorts first.
int byte_at(const KeyedRow& row, std::size_t depth) { return depth < row.size ? row.key[depth] + 1 : 0; }

// Whether `a` comes before `b`, their keys' first `depth` bytes being equal.
bool before_from(const KeyedRow& a, const KeyedRow& b, std::size_t depth) {
    const std::size_t common = std::min(a.size, b.size);
    if (depth < common) {
        const int compared = std::memcmp(a.key + depth, b.key + depth, common - depth);
        if (compared != 0) return compared < 0;
    }
    if (a.size != b.size) return a.size < b.size;
    return a.row < b.row;
}

bool same_key(const KeyedRow& a, const KeyedRow& b) {
    return a.size == b.size && std::memcmp(a.key, b.key, a.size) == 0;
}

int median_of_three(int a, int b, int c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

// Sorts rows [first, first + count), whose keys' first `depth` bytes are equal, ascending.
// Recurses into the two smaller parts of each partition and goes on with the largest, so the
// recursion is at most about log2(count) deep.
void sort_from(KeyedRow* first, std::size_t count, std::size_t depth) {
    while (count > SMALL_GROUP) {
        const int pivot = median_of_three(byte_at(first[0], depth), byte_at(first[count / 2], depth),
                                          byte_at(first[count - 1], depth));
        // [0, less) below the pivot, [less, more) equal to it, [more, count) above it.
        std::size_t less = 0;
        std::size_t more = count;
        for (std::size_t i = 0; i < more;) {
            const int byte = byte_at(first[i], depth);
            if (byte < pivot) {
                std::swap(first[less++], first[i++]);
            } else if (byte > pivot) {
                std::swap(first[i], first[--more]);
            } else {
                ++i;
            }
        }
        struct Part {
            KeyedRow* first;
            std::size_t count;
            std::size_t depth;
        };
        Part parts[3] = {
            {first, less, depth}, {first + less, more - less, depth + 1}, {first + more, count - more, depth}};
        if (pivot == 0) {
            // Keys that all ended here are equal: their rows in row order.
            std::sort(parts[1].first, parts[1].first + parts[1].count,
                      [](const KeyedRow& a, const KeyedRow& b) { return a.row < b.row; });
            parts[1].count = 0;
        }
        std::sort(std::begin(parts), std::end(parts), [](const Part& a, const Part& b) { return a.count < b.count; });
        sort_from(parts[0].first, parts[0].count, parts[0].depth);
        sort_from(parts[1].first, parts[1].count, parts[1].depth);
        first = parts[2].first;
        count = parts[2].count;
        depth = parts[2].depth;
    }
    // Insertion sort of a small group.
    for (std::size_t i = 1; i < count; ++i) {
        KeyedRow moving = first[i];
        std::size_t j = i;
        for (; j > 0 && before_from(moving, first[j - 1], depth); --j) first[j] = first[j - 1];
        first[j] = moving;
    }
}

}  // namespace

void sort_keyed_rows_from(KeyedRow* first, std::size_t count, std::size_t depth) { sort_from(first, count, depth); }

void reverse_keeping_ties(std::vector<KeyedRow>& rows) {
    std::reverse(rows.begin(), rows.end());
    // Each run of equal keys turned back into row order.
    for (std::size_t begin = 0; begin < rows.size();) {
        std::size_t end = begin + 1;
        while (end < rows.size() && same_key(rows[begin], rows[end])) ++end;
        std::reverse(rows.begin() + static_cast<std::ptrdiff_t>(begin),
                     rows.begin() + static_cast<std::ptrdiff_t>(end));
        begin = end;
    }
}

void sort_keyed_rows(std::vector<KeyedRow>& rows, bool descending) {
    sort_from(rows.data(), rows.size(), 0);
    if (descending) reverse_keeping_ties(rows);
}

}  // namespace quorvane
