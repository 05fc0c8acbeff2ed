// The PDF reader (not yet built: gives no text).
#include "search/reader.hpp"

namespace quorvane {

ExtractedText extract_pdf(const std::string& /*path*/, ReaderContext& /*context*/) { return {}; }

}  // namespace quorvane
