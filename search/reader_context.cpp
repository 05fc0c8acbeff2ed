// Per-thread reader state.
#include "search/pdf/mupdf_context.hpp"
#include "search/reader.hpp"

namespace quorvane {

ReaderContext::ReaderContext() = default;
ReaderContext::~ReaderContext() = default;

MupdfContext& ReaderContext::mupdf() {
    if (!mupdf_) {
        try {
            mupdf_ = std::make_unique<MupdfContext>();
        } catch (const MupdfError& e) {
            throw ReaderFailure(e.what());
        }
    }
    return *mupdf_;
}

}  // namespace quorvane
