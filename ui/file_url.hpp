// File URLs made from raw path bytes, for handing a result's file to the desktop.
#pragma once

#include <string_view>

#include <QUrl>

namespace quorvane {

// The "file://" URL of the absolute path `raw_path`, taken byte for byte: every byte but the
// unreserved ASCII characters and "/" is percent-encoded, so a name that is not valid UTF-8
// keeps its exact bytes and no character of the name can act as a delimiter. Returns an
// invalid URL for a path that is empty or not absolute.
QUrl file_url_from_raw_path(std::string_view raw_path);

}  // namespace quorvane
