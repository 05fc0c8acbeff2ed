// The Japanese collation of the result table's sort: sort keys made through ICU, the one place that uses it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QStringView>

struct UCollator;

namespace quorvane {

// ICU's collator for Japanese set up as QCollator sets it up for QLocale(Japanese, Japan) with
// numeric mode on (normalisation on, tertiary strength, punctuation not ignored, digits compared
// as numbers), so that comparing two of its keys as bytes gives QCollator::compare's answer.
// QCollator hides its keys' bytes; with them, keys can live side by side in one block of memory
// and a sort compares their first bytes as integers, which QCollatorSortKey cannot.
// One object serves one thread at a time: each worker thread gets a copy of its own.
class JapaneseCollation {
public:
    // Throws std::runtime_error when ICU has no collator for Japanese.
    JapaneseCollation();
    // A clone of `other`'s collator, for another thread. Throws std::runtime_error when ICU
    // cannot clone it.
    JapaneseCollation(const JapaneseCollation& other);
    JapaneseCollation& operator=(const JapaneseCollation&) = delete;
    JapaneseCollation(JapaneseCollation&&) noexcept = default;
    JapaneseCollation& operator=(JapaneseCollation&&) noexcept = default;
    ~JapaneseCollation();

    // Appends the sort key of `text` to `out` and returns its length in bytes. Two keys compared
    // byte by byte (a key that is the other's beginning first) order their texts as the
    // collation does; equal keys mean equal texts under it. A key holds no zero byte but its
    // last one.
    std::size_t append_key(QStringView text, std::vector<std::uint8_t>& out);

    // Appends at most `most` bytes of the beginning of `text`'s sort key to `out` and returns
    // their number; `whole` tells whether they are the whole key (it then ends with its zero byte,
    // as append_key's does). A key's beginning costs a fraction of the whole key for a long text:
    // ICU stops once it has written `most` bytes.
    std::size_t append_key_start(QStringView text, std::size_t most, std::vector<std::uint8_t>& out, bool& whole);

private:
    struct Closer {
        void operator()(UCollator* collator) const;
    };
    std::unique_ptr<UCollator, Closer> collator_;
    std::vector<std::uint8_t> scratch_;  // where ICU writes a key, which is then appended whole
};

}  // namespace quorvane
