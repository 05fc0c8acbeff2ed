// The MuPDF layer: one MuPDF context per thread, owned by a ReaderContext.
#pragma once

namespace quorvane {

// Placeholder until the PDF reader lands.
class MupdfContext {};

}  // namespace quorvane
