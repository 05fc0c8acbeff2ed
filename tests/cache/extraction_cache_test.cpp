// The extraction cache: hits and misses by every field of the key, readings replayed exactly as
// read, a damaged database or reading, and the bound on its size.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "cache/cache_place.hpp"
#include "cache/cached_documents.hpp"
#include "cache/extraction_cache.hpp"
#include "cache/sqlite_db.hpp"
#include "search/match/unit_matcher.hpp"
#include "search/search_file.hpp"
#include "tests/support/test_support.hpp"

namespace quorvane {
namespace {

using testing::TempDir;
using testing::write_zip;

// Waits until the clock that stamps files has passed the file's last status change: only then
// may its reading be kept (settled_before). Waits for an event, asserts nothing about time.
void let_settle(const std::string& path) {
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0) << path;
    const std::int64_t ctime = status.st_ctim.tv_sec * std::int64_t{1000000000} + status.st_ctim.tv_nsec;
    while (file_clock_now_ns() <= ctime) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::int64_t ctime_of(const std::string& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_ctim.tv_sec * std::int64_t{1000000000} + status.st_ctim.tv_nsec;
}

// A DOCX of one paragraph, stored without compression: the same length of text gives the same
// size of file.
void write_docx(const std::string& path, const std::string& text) {
    write_zip(path, {{"word/document.xml",
                      R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)"
                      "<w:p><w:r><w:t>" +
                          text + "</w:t></w:r></w:p></w:body></w:document>",
                      true}});
}

// A search of one file for its keywords, as read or through a cache opened for it alone.
struct Searched {
    std::vector<FileMatches> matches;
    std::string failure;  // what left the reader, if anything did
    std::string diagnostics;
    std::uint64_t hits = 0;
};

Searched search_once(const std::string& path, const std::vector<std::string>& keywords, const CacheSettings* settings,
                     MatchOptions options = {}) {
    Searched searched;
    ReaderContext context;
    ::testing::internal::CaptureStderr();
    {
        std::optional<ExtractionCache> cache;
        std::optional<CachedDocuments> documents;
        if (settings) documents.emplace(cache.emplace(*settings));
        try {
            searched.matches =
                search_file(path, keywords, context, LineForm::records, options, documents ? &*documents : nullptr);
        } catch (const std::exception& failure) {
            searched.failure = failure.what();
        }
        if (cache) searched.hits = cache->hits();
    }
    searched.diagnostics = ::testing::internal::GetCapturedStderr();
    return searched;
}

int total(const Searched& searched) {
    return searched.matches.empty() ? -1 : static_cast<int>(searched.matches[0].total);
}

class ExtractionCacheTest : public ::testing::Test {
protected:
    TempDir dir;
    CacheSettings settings{dir.file("cache")};
};

// Every field of the key, changed alone, has the file read again (and found as it is now);
// nothing changed, the kept reading is used.
TEST_F(ExtractionCacheTest, AnyChangeOfTheKeyReadsTheFileAgain) {
    struct Case {
        const char* change;
        // Changes the file at `path`; gives the path to search next.
        std::function<std::string(const std::string& path)> apply;
        bool read_again;
        const char* keyword;  // found after the change
    };
    const auto mtime_of = [](const std::string& path) {
        struct stat status {};
        ::stat(path.c_str(), &status);
        return status.st_mtim;
    };
    const Case cases[] = {
        {"nothing", [](const std::string& path) { return path; }, false, "alpha1"},
        {"content in place, same size, modification time put back",
         [&](const std::string& path) {
             const timespec mtime = mtime_of(path);
             write_docx(path, "alpha2 beta");
             const timespec times[2] = {mtime, mtime};
             ::utimensat(AT_FDCWD, path.c_str(), times, 0);
             return path;
         },
         true, "alpha2"},
        {"modification time only",
         [&](const std::string& path) {
             timespec mtime = mtime_of(path);
             mtime.tv_sec += 1;
             const timespec times[2] = {mtime, mtime};
             ::utimensat(AT_FDCWD, path.c_str(), times, 0);
             return path;
         },
         true, "alpha1"},
        {"size",
         [](const std::string& path) {
             write_docx(path, "alpha3 beta gamma");
             return path;
         },
         true, "alpha3"},
        {"path (a copy)",
         [this](const std::string& path) {
             std::filesystem::copy_file(path, dir.file("copy.docx"));
             return dir.file("copy.docx");
         },
         true, "alpha1"},
        {"inode (replaced by a new file)",
         [this](const std::string& path) {
             write_docx(dir.file("new.docx"), "alpha1 beta");
             std::filesystem::rename(dir.file("new.docx"), path);
             return path;
         },
         true, "alpha1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        std::filesystem::remove_all(settings.folder);
        std::filesystem::remove(dir.file("copy.docx"));
        const std::string path = dir.file("a.docx");
        write_docx(path, "alpha1 beta");
        let_settle(path);
        const Searched first = search_once(path, {"alpha1"}, &settings);
        EXPECT_EQ(first.hits, 0u);
        EXPECT_EQ(total(first), 1);

        const std::int64_t ctime_before = ctime_of(path);
        const std::string next = c.apply(path);
        if (std::string(c.change).find("in place") != std::string::npos) {
            ASSERT_NE(ctime_of(path), ctime_before);
        }
        const Searched again = search_once(next, {c.keyword, "alpha1"}, &settings);
        EXPECT_EQ(again.hits, c.read_again ? 0u : 1u);
        EXPECT_EQ(again.matches, search_once(next, {c.keyword, "alpha1"}, nullptr).matches);
        EXPECT_EQ(total(again), 1);
        EXPECT_EQ(again.diagnostics, "");
    }
}

// Another reader version is another key: what an older reader gave is not used.
TEST_F(ExtractionCacheTest, AnotherReaderVersionFindsNothing) {
    const std::string path = dir.file("a.docx");
    write_docx(path, "alpha1");
    const FileKey key = *file_key_of(path, format_of(path)->reader_version);
    FileKey newer = key;
    ++newer.reader_version;
    {
        ExtractionCache cache(settings);
        UnitMatcher unused({"x"});
        RecordingSink recorder(unused, 1 << 20, cache.pools());
        recorder.add_unit("行1", "alpha1");
        cache.store(key, *recorder.finish());
    }
    ExtractionCache cache(settings);
    UnitMatcher matcher({"alpha1"});
    EXPECT_FALSE(cache.replay(newer, path, matcher));
    EXPECT_TRUE(cache.replay(key, path, matcher));
    EXPECT_EQ(matcher.take_results()[0].total, 1);
}

// The results (for several keywords under each matching option), the problem, the diagnostic
// lines and what leaves the reader: the same read, when the reading is kept, and replayed.
TEST_F(ExtractionCacheTest, ReplayedReadingsGiveExactlyWhatReadingGives) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(QUORVANE_FIXTURES)) {
        const FileKind kind = file_kind(entry.path().string());
        if (entry.is_regular_file() && kind != FileKind::none && kind != FileKind::plain_text)
            files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 30u);
    const std::vector<std::string> keywords = {"会議", "の", "a", "Report", "ＡＢＣ", "abc", "売上", "ﾃｽﾄ", "テスト"};
    const MatchOptions option_sets[] = {{}, {true, false, false}, {true, true, true}};
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        std::filesystem::remove_all(settings.folder);
        for (const MatchOptions& options : option_sets) {
            const Searched read = search_once(path, keywords, nullptr, options);
            const Searched filling = search_once(path, keywords, &settings, options);
            const Searched replayed = search_once(path, keywords, &settings, options);
            for (const Searched* cached : {&filling, &replayed}) {
                EXPECT_EQ(cached->matches, read.matches);
                EXPECT_EQ(cached->failure, read.failure);
                EXPECT_EQ(cached->diagnostics, read.diagnostics);
            }
            const std::optional<ReadProblem>& problem = read.matches.empty() ? std::nullopt : read.matches[0].problem;
            const bool lasting =
                !problem || (problem->kind != ProblemKind::unreadable && problem->kind != ProblemKind::over_limit);
            if (read.failure.empty() && lasting) {
                EXPECT_EQ(replayed.hits, 1u);
            }
        }
    }
}

// A database file that is not one: one diagnostic, the results as read, the file set aside;
// the next search makes a new one and keeps readings again.
TEST_F(ExtractionCacheTest, DamagedDatabaseIsSetAsideAndMadeAnew) {
    const std::string path = dir.file("a.docx");
    write_docx(path, "alpha1");
    let_settle(path);
    const std::string database = cache_database_path(settings.folder);
    testing::write_file(database, std::string(8192, 'x'));
    const Searched damaged = search_once(path, {"alpha1"}, &settings);
    EXPECT_EQ(total(damaged), 1);
    EXPECT_EQ(damaged.diagnostics.rfind("quorvane: cache: " + database + ": ", 0), 0u) << damaged.diagnostics;
    EXPECT_EQ(std::count(damaged.diagnostics.begin(), damaged.diagnostics.end(), '\n'), 1);
    EXPECT_TRUE(std::filesystem::exists(database + ".damaged"));

    const Searched anew = search_once(path, {"alpha1"}, &settings);
    EXPECT_EQ(anew.diagnostics, "");
    EXPECT_EQ(anew.matches, damaged.matches);
    EXPECT_EQ(search_once(path, {"alpha1"}, &settings).hits, 1u);
}

// A DOCX of `paragraphs` paragraphs, every 997th with "alpha1"; its XML cut off at the end when
// `broken` (the reader then gives the paragraphs before, a diagnostic line and its problem).
void write_long_docx(const std::string& path, int paragraphs, bool broken = false) {
    std::string body;
    for (int i = 0; i < paragraphs; ++i)
        body += "<w:p><w:r><w:t>段落" + std::to_string(i) + (i % 997 == 0 ? " alpha1" : "") + "</w:t></w:r></w:p>";
    write_zip(path, {{"word/document.xml",
                      R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)" +
                          body + (broken ? "<w:p><w:r>" : "</w:body></w:document>"),
                      false}});
}

// A kept reading whose bytes changed fails its checksum (or zstd's checks before it), and one
// whose kept size is not its own (a damaged row) cannot be the reading either: dropped without
// a word, the file read again, and kept anew. A reading replayed as it is decompressed may have
// given much before its damage shows (at its checksum, its last bytes): the results and the
// diagnostic lines are still those of one reading.
TEST_F(ExtractionCacheTest, DamagedReadingIsDroppedAndReadAgain) {
    const auto flip_byte = [](bool last) {
        return [last](SqliteDb& db) {
            SqliteStatement select(db, "SELECT frame FROM frames");
            ASSERT_TRUE(select.step());
            std::string reading(select.column_blob(0));
            select.reset();
            reading[last ? reading.size() - 1 : reading.size() / 2] ^= 0x20;
            SqliteStatement update(db, "UPDATE frames SET frame = ?1");
            update.bind_blob(1, reading);
            update.step();
        };
    };
    const auto set_size = [](const char* size) {
        return [size](SqliteDb& db) { db.exec(("UPDATE readings SET content_bytes = " + std::string(size)).c_str()); };
    };
    const std::pair<const char*, std::function<void(SqliteDb&)>> damages[] = {
        {"a byte in the middle of the frame", flip_byte(false)},
        {"a byte of the checksum", flip_byte(true)},
        {"size + 1", set_size("content_bytes + 1")},
        {"size - 1", set_size("content_bytes - 1")},
        {"size 0", set_size("0")},
        {"size -1", set_size("-1")},
        {"size past the bound", set_size("1 << 40")},
    };
    const std::pair<const char*, std::function<void(const std::string&)>> documents[] = {
        {"short", [](const std::string& path) { write_docx(path, "alpha1 " + std::string(2000, 'z')); }},
        {"long", [](const std::string& path) { write_long_docx(path, 20000); }},
        {"long, broken at its end", [](const std::string& path) { write_long_docx(path, 20000, true); }},
    };
    for (const auto& [document, write] : documents) {
        const std::string path = dir.file("a.docx");
        std::filesystem::remove_all(settings.folder);
        write(path);
        let_settle(path);
        const Searched read = search_once(path, {"alpha1", "0"}, nullptr);
        const Searched first = search_once(path, {"alpha1", "0"}, &settings);
        ASSERT_EQ(first.matches, read.matches);
        ASSERT_EQ(first.diagnostics, read.diagnostics);
        for (const auto& [damage, apply] : damages) {
            SCOPED_TRACE(std::string(document) + ": " + damage);
            {
                SqliteDb db(cache_database_path(settings.folder), false);
                apply(db);
            }
            const Searched damaged = search_once(path, {"alpha1", "0"}, &settings);
            EXPECT_EQ(damaged.hits, 0u);
            EXPECT_EQ(damaged.matches, read.matches);
            EXPECT_EQ(damaged.diagnostics, read.diagnostics);
            EXPECT_EQ(search_once(path, {"alpha1", "0"}, &settings).hits, 1u);
        }
    }
}

// A reading recorded in many pieces (each compressed as it fills) is kept and replayed whole.
TEST_F(ExtractionCacheTest, LongReadingIsKeptWhole) {
    const std::string path = dir.file("long.docx");
    write_long_docx(path, 20000);
    let_settle(path);
    const std::vector<std::string> keywords = {"alpha1", "段落1999", "0"};
    const Searched read = search_once(path, keywords, nullptr);
    ASSERT_EQ(total(read), 21);
    const Searched filling = search_once(path, keywords, &settings);
    const Searched replayed = search_once(path, keywords, &settings);
    EXPECT_EQ(filling.matches, read.matches);
    EXPECT_EQ(replayed.matches, read.matches);
    EXPECT_EQ(replayed.hits, 1u);
    SqliteDb db(cache_database_path(settings.folder), false);
    // Past several pieces of the recorder.
    EXPECT_GT(db.query_int("SELECT content_bytes FROM readings"), 3 << 17);
}

// Past the bound, the readings used longest ago go first.
TEST_F(ExtractionCacheTest, LeastRecentlyUsedReadingsGoPastTheBound) {
    // Texts that hardly compress: readings of about the same size.
    std::string noise;
    std::uint32_t state = 12345;
    for (int i = 0; i < 4000; ++i) {
        state = state * 1103515245 + 12345;
        noise += static_cast<char>('a' + (state >> 16) % 26);
    }
    for (const char* name : {"a", "b", "c"}) {
        write_docx(dir.file(std::string(name) + ".docx"), std::string(name) + noise);
        let_settle(dir.file(std::string(name) + ".docx"));
    }
    // Each use marked, however soon after the last.
    settings.use_precision_ms = 0;
    search_once(dir.file("a.docx"), {"x"}, &settings);
    {
        // Room for two readings, not three.
        SqliteDb db(cache_database_path(settings.folder), false);
        settings.max_bytes = db.query_int("SELECT stored_bytes FROM readings") * 5 / 2;
    }
    search_once(dir.file("b.docx"), {"x"}, &settings);
    EXPECT_EQ(search_once(dir.file("a.docx"), {"x"}, &settings).hits, 1u);  // a used after b
    search_once(dir.file("c.docx"), {"x"}, &settings);

    SqliteDb db(cache_database_path(settings.folder), false);
    SqliteStatement select(db, "SELECT path FROM readings ORDER BY path");
    std::vector<std::string> kept;
    while (select.step()) kept.emplace_back(select.column_blob(0));
    EXPECT_EQ(kept, (std::vector<std::string>{dir.file("a.docx"), dir.file("c.docx")}));
    EXPECT_LE(db.query_int("SELECT SUM(stored_bytes) FROM readings"), settings.max_bytes);
}

// A reading used again soon after its last marked use is not marked again (a repeat search
// writes nothing); used again past that time, it is.
TEST_F(ExtractionCacheTest, UseIsMarkedOnlyPastItsPrecision) {
    const std::string path = dir.file("a.docx");
    write_docx(path, "alpha1");
    let_settle(path);
    const auto last_used = [&] {
        SqliteDb db(cache_database_path(settings.folder), false);
        return db.query_int("SELECT last_used FROM readings");
    };
    for (const bool marked : {false, true}) {
        settings.use_precision_ms = marked ? 0 : DEFAULT_USE_PRECISION_MS;
        search_once(path, {"alpha1"}, &settings);
        const std::int64_t before = last_used();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(search_once(path, {"alpha1"}, &settings).hits, 1u);
        EXPECT_EQ(last_used() != before, marked) << "precision " << settings.use_precision_ms;
    }
}

// The folder is made for the owner alone, the database file readable by the owner alone; the
// size on disk and clearing.
TEST_F(ExtractionCacheTest, PlaceIsPrivateAndCanBeCleared) {
    const std::string path = dir.file("a.docx");
    write_docx(path, "alpha1");
    let_settle(path);
    search_once(path, {"alpha1"}, &settings);
    struct stat status {};
    ASSERT_EQ(::stat(settings.folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(cache_database_path(settings.folder).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_GT(cache_size_on_disk(settings.folder), 0);

    clear_cache(settings.folder);
    EXPECT_EQ(search_once(path, {"alpha1"}, &settings).hits, 0u);
    EXPECT_EQ(cache_size_on_disk(dir.file("nowhere")), 0);
    EXPECT_NO_THROW(clear_cache(dir.file("nowhere")));
}

TEST(CachePlace, FollowsTheEnvironment) {
    const auto keep = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const std::optional<std::string> xdg = keep("XDG_CACHE_HOME");
    const std::optional<std::string> home = keep("HOME");
    ::setenv("XDG_CACHE_HOME", "/x/cache", 1);
    ::setenv("HOME", "/home/u", 1);
    EXPECT_EQ(default_cache_folder(), "/x/cache/quorvane");
    ::setenv("XDG_CACHE_HOME", "relative", 1);
    EXPECT_EQ(default_cache_folder(), "/home/u/.cache/quorvane");
    ::unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(default_cache_folder(), "/home/u/.cache/quorvane");
    ::unsetenv("HOME");
    EXPECT_EQ(default_cache_folder(), "");
    for (const auto& [name, value] : {std::pair{"XDG_CACHE_HOME", xdg}, std::pair{"HOME", home}}) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
}

}  // namespace
}  // namespace quorvane
