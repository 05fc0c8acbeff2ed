// The XLSX reader (not yet built: gives no text).
#include "search/reader.hpp"

namespace quorvane {

ExtractedText extract_xlsx(const std::string& /*path*/) { return {}; }

}  // namespace quorvane
