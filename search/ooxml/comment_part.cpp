// Comments parts as one place of text.
#include "search/ooxml/comment_part.hpp"

#include "base/unicode_text.hpp"
#include "search/match/text_rules.hpp"

namespace quorvane {

std::string comment_part_text(std::string_view part_bytes) { return strip_tags(drop_invalid_utf8(part_bytes)); }

}  // namespace quorvane
