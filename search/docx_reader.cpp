// The DOCX reader (not yet built: gives no text).
#include "search/reader.hpp"

namespace quorvane {

ExtractedText extract_docx(const std::string& /*path*/) { return {}; }

}  // namespace quorvane
