// ICU's Japanese collator set up as QCollator does, and its sort keys.
#include "ui/japanese_collation.hpp"

#include <unicode/ucol.h>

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

std::size_t JapaneseCollation::append_key(QStringView text, std::vector<std::uint8_t>& out) const {
    static_assert(sizeof(UChar) == sizeof(QChar));
    const auto* chars = reinterpret_cast<const UChar*>(text.utf16());
    const auto length = static_cast<int32_t>(text.size());
    const std::size_t start = out.size();
    // Most keys fit in four bytes a character; a longer one is made again into the room it asked for.
    std::size_t room = 16 + 4 * static_cast<std::size_t>(length);
    for (;;) {
        out.resize(start + room);
        const int32_t size =
            ucol_getSortKey(collator_.get(), chars, length, out.data() + start, static_cast<int32_t>(room));
        if (size <= 0) {
            // ICU gives 0 only on failure; an empty key still orders, before every other key.
            out.resize(start + 1);
            out[start] = 0;
            return 1;
        }
        if (static_cast<std::size_t>(size) <= room) {
            out.resize(start + static_cast<std::size_t>(size));
            return static_cast<std::size_t>(size);
        }
        room = static_cast<std::size_t>(size);
    }
}

}  // namespace quorvane
