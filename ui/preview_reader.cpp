// The preview's reading thread and the poll that hands its answer to the window.
#include "ui/preview_reader.hpp"

#include <exception>
#include <thread>
#include <utility>

#include "base/diagnostics.hpp"
#include "cache/cached_documents.hpp"

namespace quorvane {

namespace {

// Reads one place at a time on a detached thread and hands the text to a callback on the reader's
// own thread. request() starts a read or parks the request; start() launches the thread with a
// fresh slot, and the timer calls poll() until that slot holds a result. poll() then either starts
// the waiting request or delivers the answer.
constexpr int POLL_MS = 15;

}  // namespace

PreviewReader::PreviewReader(Done done, Read read, QObject* parent)
    : QObject(parent), done_(std::move(done)), read_(std::move(read)) {
    poll_timer_.setInterval(POLL_MS);
    connect(&poll_timer_, &QTimer::timeout, this, [this] { poll(); });
}

PlaceText PreviewReader::read_from_file(const PreviewRequest& request) {
    ReaderContext context;
    if (!request.cache) return read_place_text(request.path, request.location, request.stamp, context);
    // The reading the search kept, when the file is unchanged; a cache that cannot be used reads the file.
    ExtractionCache cache(*request.cache);
    if (!cache.usable()) return read_place_text(request.path, request.location, request.stamp, context);
    CachedDocuments documents(cache);
    return read_place_text(request.path, request.location, request.stamp, context, PLACE_TEXT_MAX_CHARACTERS,
                           &documents);
}

void PreviewReader::request(PreviewRequest request) {
    if (reading_) {
        // Without pending_ the read under way goes unanswered, but it must still end before
        // waiting_ is started.
        pending_.reset();
        waiting_ = std::move(request);
        return;
    }
    start(std::move(request));
}

// A running read goes on and reading_ stays true, so a request made after this waits for it to
// end.
void PreviewReader::cancel() {
    pending_.reset();
    waiting_.reset();
}

void PreviewReader::start(PreviewRequest request) {
    auto slot = std::make_shared<Slot>();
    try {
        // The thread holds copies and a share of the slot, so it can finish after the reader is
        // gone.
        std::thread([slot, read = read_, request] {
            PlaceText text;
            try {
                text = read(request);
            } catch (const std::exception& e) {
                text.problem = ReadProblem{ProblemKind::damaged, e.what()};
            } catch (...) {
                text.problem = ReadProblem{ProblemKind::damaged, "unknown failure"};
            }
            const std::lock_guard lock(slot->mutex);
            slot->result = std::move(text);
        }).detach();
    } catch (const std::exception& e) {
        print_diagnostic("preview", request.path, e.what());
        PlaceText failed;
        failed.problem = ReadProblem{ProblemKind::damaged, e.what()};
        // No thread started: reading_ stays false and the answer comes before start() returns.
        done_(request, std::move(failed));
        return;
    }
    slot_ = std::move(slot);
    pending_ = std::move(request);
    reading_ = true;
    poll_timer_.start();
}

void PreviewReader::poll() {
    std::optional<PlaceText> result;
    {
        const std::lock_guard lock(slot_->mutex);
        result = std::move(slot_->result);
    }
    if (!result) return;
    reading_ = false;
    poll_timer_.stop();
    slot_.reset();
    std::optional<PreviewRequest> answered = std::exchange(pending_, std::nullopt);
    if (waiting_) {
        start(*std::exchange(waiting_, std::nullopt));
        return;
    }
    // The state is settled before the callback, so done_ may call request() again.
    if (answered) done_(*answered, std::move(*result));
}

}  // namespace quorvane
