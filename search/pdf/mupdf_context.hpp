// The owner of one MuPDF context: one per thread that reads PDFs, silent, with a memory cap.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>

struct fz_context;

namespace quorvane {

// MuPDF's version as one number (major * 10000 + minor * 100 + patch): its text extraction can
// change with it, so it is part of the PDF reader's key in the extraction cache.
int mupdf_version_number();

// A MuPDF failure turned into a C++ exception; what() is MuPDF's own message.
class MupdfError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Owns one MuPDF context. A context is used by one thread at a time; every thread that reads
// PDFs owns its own, independent of the others (nothing is shared between contexts, so no
// locks are installed). MuPDF's warnings and errors are swallowed: only the program's own
// diagnostics reach standard error. Every allocation MuPDF makes through the context counts
// against a cap, so a hostile document ends in an out-of-memory failure instead of taking all
// the memory of the machine.
class MupdfContext {
public:
    // Enough for MuPDF's object cache (256 MiB) plus the working set of very large pages.
    static constexpr std::size_t DEFAULT_MEMORY_LIMIT = std::size_t{1} << 30;

    // Creates the context. Throws MupdfError when MuPDF cannot create one.
    explicit MupdfContext(std::size_t memory_limit = DEFAULT_MEMORY_LIMIT);
    ~MupdfContext();
    MupdfContext(const MupdfContext&) = delete;
    MupdfContext& operator=(const MupdfContext&) = delete;
    MupdfContext(MupdfContext&&) = delete;
    MupdfContext& operator=(MupdfContext&&) = delete;

    fz_context* get() const { return context_.get(); }

    // Bytes MuPDF holds through this context right now (its cache included).
    std::size_t memory_in_use() const { return budget_.used; }

    // The allocator's bookkeeping; MuPDF's allocator callbacks reach it through a pointer, so
    // the context is neither copied nor moved.
    struct Budget {
        std::size_t limit = 0;
        std::size_t used = 0;
    };

private:
    struct ContextDropper {
        void operator()(fz_context* context) const;
    };

    Budget budget_;  // declared before context_: it must outlive every allocation
    std::unique_ptr<fz_context, ContextDropper> context_;
};

}  // namespace quorvane
