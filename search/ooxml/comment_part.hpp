// The text of an Office comments part as one searchable place.
#pragma once

#include <string>
#include <string_view>

namespace quorvane {

// The searchable text of a whole comments part: its bytes as UTF-8 with invalid sequences
// dropped and every tag removed, so that the texts of all comments join without separators
// and their attributes (author, initials, date) are never searched. Valid UTF-8.
std::string comment_part_text(std::string_view part_bytes);

}  // namespace quorvane
