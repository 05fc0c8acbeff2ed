// The preview's reading thread: one place of a file read anew away from the window's thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <QObject>
#include <QTimer>

#include "base/file_stamp.hpp"
#include "cache/extraction_cache.hpp"
#include "search/place_text.hpp"

namespace quorvane {

// The place a preview asks for: a row's file, its location and the file's stamp at the search.
struct PreviewRequest {
    std::string path;
    std::string location;
    std::optional<FileStamp> stamp;
    std::optional<CacheSettings> cache;  // the extraction cache to read documents through, when it is on
};

// Reads the places the preview asks for, one at a time, each on a thread of its own that
// shares nothing with the window but its copy of the request and a result slot under a mutex;
// the window's thread polls the slot. A request made while one is read waits, and replaces any
// that waited before it: only the latest is read next, and a read whose request has been
// replaced is not answered. The thread is detached, so a slow file never holds up the window,
// nor its closing.
class PreviewReader final : public QObject {
    Q_OBJECT

public:
    using Read = std::function<PlaceText(const PreviewRequest&)>;
    using Done = std::function<void(const PreviewRequest&, PlaceText&&)>;

    // `done` is called on the window's thread with each answered request. `read` reads a place
    // on the reading thread (read_place_text with a context of its own unless a test puts
    // something else in its place); it must not refer to anything the window owns.
    explicit PreviewReader(Done done, Read read = read_from_file, QObject* parent = nullptr);

    // Asks for `request`; replaces a request not yet answered.
    void request(PreviewRequest request);
    // Forgets every request not yet answered.
    void cancel();
    // True while a request waits for its answer.
    bool busy() const { return pending_.has_value() || waiting_.has_value(); }

    // Reads the place from its file.
    static PlaceText read_from_file(const PreviewRequest& request);

private:
    struct Slot {
        std::mutex mutex;
        std::optional<PlaceText> result;  // guarded by mutex
    };
    void start(PreviewRequest request);
    void poll();

    Done done_;
    Read read_;
    QTimer poll_timer_;
    std::shared_ptr<Slot> slot_;             // of the read under way
    std::optional<PreviewRequest> pending_;  // the request under way, while it is still wanted
    bool reading_ = false;                   // a read is under way (wanted or not)
    std::optional<PreviewRequest> waiting_;  // the request to read next
};

}  // namespace quorvane
