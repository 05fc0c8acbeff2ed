// Per-thread reader state.
#include "search/pdf/mupdf_context.hpp"
#include "search/reader.hpp"

namespace quorvane {

ReaderContext::ReaderContext() = default;
ReaderContext::~ReaderContext() = default;

MupdfContext& ReaderContext::mupdf() {
    if (!mupdf_) mupdf_ = std::make_unique<MupdfContext>();
    return *mupdf_;
}

}  // namespace quorvane
