// ICU's Japanese collator set up as QCollator does, and its sort keys.
#include "ui/japanese_collation.hpp"

#include <unicode/ucol.h>
#include <unicode/uiter.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace quorvane {

namespace {

// The attributes QCollator's ICU back end sets on the collator it opens: normalisation on, its
// default strength for case-sensitive comparison, numeric mode as asked, punctuation compared.
void set_attribute(UCollator* collator, UColAttribute attribute, UColAttributeValue value) {
    UErrorCode status = U_ZERO_ERROR;
    ucol_setAttribute(collator, attribute, value, &status);
    if (U_FAILURE(status))
        throw std::runtime_error(std::string("ICU: cannot set a collator attribute: ") + u_errorName(status));
}

}  // namespace

void JapaneseCollation::Closer::operator()(UCollator* collator) const { ucol_close(collator); }

JapaneseCollation::JapaneseCollation() {
    UErrorCode status = U_ZERO_ERROR;
    collator_.reset(ucol_open("ja_JP", &status));
    if (U_FAILURE(status) || !collator_)
        throw std::runtime_error(std::string("ICU: no collator for Japanese: ") + u_errorName(status));
    set_attribute(collator_.get(), UCOL_NORMALIZATION_MODE, UCOL_ON);
    set_attribute(collator_.get(), UCOL_STRENGTH, UCOL_DEFAULT_STRENGTH);
    // "行9" before "行10", page 2 before page 10.
    set_attribute(collator_.get(), UCOL_NUMERIC_COLLATION, UCOL_ON);
    set_attribute(collator_.get(), UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE);
}

JapaneseCollation::JapaneseCollation(const JapaneseCollation& other) {
    UErrorCode status = U_ZERO_ERROR;
    collator_.reset(ucol_clone(other.collator_.get(), &status));
    if (U_FAILURE(status) || !collator_)
        throw std::runtime_error(std::string("ICU: cannot clone the collator: ") + u_errorName(status));
}

JapaneseCollation::~JapaneseCollation() = default;

std::size_t JapaneseCollation::append_key(QStringView text, std::vector<std::uint8_t>& out) {
    static_assert(sizeof(UChar) == sizeof(QChar));
    const auto* chars = reinterpret_cast<const UChar*>(text.utf16());
    const auto length = static_cast<int32_t>(text.size());
    // Most keys fit in four bytes a character; a longer one is made again into the room it asked for.
    const std::size_t room = 16 + 4 * static_cast<std::size_t>(length);
    if (scratch_.size() < room) scratch_.resize(std::max<std::size_t>(room, 1024));
    int32_t size =
        ucol_getSortKey(collator_.get(), chars, length, scratch_.data(), static_cast<int32_t>(scratch_.size()));
    if (size > static_cast<int32_t>(scratch_.size())) {
        scratch_.resize(static_cast<std::size_t>(size));
        size = ucol_getSortKey(collator_.get(), chars, length, scratch_.data(), static_cast<int32_t>(scratch_.size()));
    }
    if (size <= 0) {
        // ICU gives 0 only on failure; an empty key still orders, before every other key.
        out.push_back(0);
        return 1;
    }
    out.insert(out.end(), scratch_.begin(), scratch_.begin() + size);
    return static_cast<std::size_t>(size);
}

std::size_t JapaneseCollation::append_key_start(QStringView text, std::size_t most, std::vector<std::uint8_t>& out,
                                                bool& whole) {
    UCharIterator characters;
    uiter_setString(&characters, reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
    std::uint32_t state[2] = {0, 0};
    UErrorCode status = U_ZERO_ERROR;
    const std::size_t start = out.size();
    out.resize(start + most);
    const int32_t size = ucol_nextSortKeyPart(collator_.get(), &characters, state, out.data() + start,
                                              static_cast<int32_t>(most), &status);
    if (U_FAILURE(status) || size < 0) {
        out.resize(start);
        whole = true;
        return append_key(text, out);
    }
    // ICU's parts leave out the key's closing zero byte; fewer bytes than asked for are the whole key.
    whole = static_cast<std::size_t>(size) < most;
    out.resize(start + static_cast<std::size_t>(size));
    if (whole) out.push_back(0);
    return out.size() - start;
}

}  // namespace quorvane
