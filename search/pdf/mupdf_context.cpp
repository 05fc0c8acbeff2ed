// Creation of a silent, memory-capped MuPDF context.
#include "search/pdf/mupdf_context.hpp"

#include <mupdf/fitz.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "search/library_versions.hpp"

namespace quorvane {

int mupdf_version_number() { return FZ_VERSION_MAJOR * 10000 + FZ_VERSION_MINOR * 100 + FZ_VERSION_PATCH; }

namespace {

// Every block carries its size in a header so that frees and reallocations can be counted.
// The header keeps the block's payload at the alignment malloc itself guarantees.
constexpr std::size_t HEADER_SIZE = alignof(std::max_align_t);
static_assert(HEADER_SIZE >= sizeof(std::size_t));

void* block_of(void* payload) { return static_cast<unsigned char*>(payload) - HEADER_SIZE; }

void* payload_of(void* block) { return static_cast<unsigned char*>(block) + HEADER_SIZE; }

std::size_t size_of(void* payload) {
    std::size_t size = 0;
    std::memcpy(&size, block_of(payload), sizeof size);
    return size;
}

bool fits(const MupdfContext::Budget& budget, std::size_t extra) {
    return extra <= budget.limit - budget.used && extra <= SIZE_MAX - HEADER_SIZE;
}

// MuPDF's allocator callbacks: a null result is an allocation failure, which MuPDF answers by
// emptying its cache and retrying, then by throwing an out-of-memory error.
void* capped_malloc(void* user, std::size_t size) {
    auto& budget = *static_cast<MupdfContext::Budget*>(user);
    if (!fits(budget, size)) return nullptr;
    void* block = std::malloc(HEADER_SIZE + size);
    if (block == nullptr) return nullptr;
    std::memcpy(block, &size, sizeof size);
    budget.used += size;
    return payload_of(block);
}

void capped_free(void* user, void* payload) {
    if (payload == nullptr) return;
    auto& budget = *static_cast<MupdfContext::Budget*>(user);
    budget.used -= size_of(payload);
    std::free(block_of(payload));
}

void* capped_realloc(void* user, void* payload, std::size_t size) {
    if (payload == nullptr) return capped_malloc(user, size);
    if (size == 0) {
        capped_free(user, payload);
        return nullptr;
    }
    auto& budget = *static_cast<MupdfContext::Budget*>(user);
    const std::size_t old_size = size_of(payload);
    if (size > old_size && !fits(budget, size - old_size)) return nullptr;
    void* block = std::realloc(block_of(payload), HEADER_SIZE + size);
    if (block == nullptr) return nullptr;  // the old block stays valid and counted
    std::memcpy(block, &size, sizeof size);
    budget.used = budget.used - old_size + size;
    return payload_of(block);
}

// MuPDF reports warnings and errors through these; the caller turns errors into exceptions
// that carry the message, so nothing needs printing here.
void ignore_message(void* /*user*/, const char* /*message*/) {}

// MuPDF fills its AES tables lazily in process-wide variables, outside the reach of any
// context's locks. Filling them once before the first context exists keeps two threads that
// open their first AES-encrypted documents at the same moment from racing on them.
void fill_shared_aes_tables() {
    static std::once_flag filled;
    std::call_once(filled, [] {
        fz_aes aes;
        const unsigned char key[16] = {};
        fz_aes_setkey_enc(&aes, key, 128);
    });
}

}  // namespace

void MupdfContext::ContextDropper::operator()(fz_context* context) const { fz_drop_context(context); }

MupdfContext::MupdfContext(std::size_t memory_limit) {
    fill_shared_aes_tables();
    budget_.limit = memory_limit;
    const fz_alloc_context allocator{&budget_, capped_malloc, capped_realloc, capped_free};
    context_.reset(fz_new_context(&allocator, nullptr, FZ_STORE_DEFAULT));
    if (!context_) throw MupdfError("cannot create a MuPDF context");
    fz_set_warning_callback(context_.get(), ignore_message, nullptr);
    fz_set_error_callback(context_.get(), ignore_message, nullptr);
}

MupdfContext::~MupdfContext() = default;

std::string mupdf_version() { return FZ_VERSION; }

}  // namespace quorvane
