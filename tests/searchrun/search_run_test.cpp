// The search run's engine side: keyword combination, the worker's messages, file collection.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "searchrun/collect_files.hpp"
#include "searchrun/keywords.hpp"
#include "searchrun/parallel_search.hpp"
#include "searchrun/search_worker.hpp"
#include "tests/support/test_support.hpp"

namespace quorvane {
namespace {

using testing::TempDir;
using testing::write_file;

// Drives the search from combining keywords in one file up to the message stream of a whole run,
// then tests the folder walk that supplies the file list. Many worker tests pass a lambda as the
// file search, which puts records, timing and cancellation under the test's control. Messages are
// taken from the queue after run_search_worker has returned. The parameterized tests repeat the
// same expectations at several thread counts, because searching ahead must not alter what is
// reported.
FileMatches combined_for(const std::string& content, const std::vector<std::string>& keywords, SearchMode mode,
                         LineForm form = LineForm::records) {
    TempDir dir;
    write_file(dir.file("f.txt"), content);
    ReaderContext context;
    return search_file_for_keywords(dir.file("f.txt"), keywords, mode, context, form);
}

TEST(SeveralKeywords, AndNeedsEveryKeywordOrNeedsOne) {
    const std::string text = "報告\n別の行\n";
    // Only 報告 occurs in the text, so asking for both keywords gives an empty result, not a partial
    // one. In the any_keyword result below, the line break shows as a trailing space in the
    // preview.
    EXPECT_EQ(combined_for(text, {"報告", "会議"}, SearchMode::all_keywords), FileMatches{});
    EXPECT_EQ(combined_for(text, {"報告", "会議"}, SearchMode::any_keyword), (FileMatches{{{"行1", 1, "報告 "}}, 1}));
}

// nullopt marks a text that names no mode. Letter case is the one difference allowed: a leading
// space, a longer word such as ANDOR and full-width letters all fail to parse.
TEST(SearchMode, AndAndOrInAnyLetterCaseAndNothingElse) {
    const struct {
        const char* text;
        std::optional<SearchMode> mode;
    } cases[] = {{"AND", SearchMode::all_keywords},
                 {"and", SearchMode::all_keywords},
                 {"aNd", SearchMode::all_keywords},
                 {"OR", SearchMode::any_keyword},
                 {"or", SearchMode::any_keyword},
                 {"Or", SearchMode::any_keyword},
                 {"", std::nullopt},
                 {"foo", std::nullopt},
                 {" AND", std::nullopt},
                 {"ANDOR", std::nullopt},
                 {"ＡＮＤ", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(parse_search_mode(c.text), c.mode) << c.text;
}

TEST(SeveralKeywords, RecordsMergeByLocationInOrderOfFirstAppearance) {
    // First keyword on lines 5 and 9, the second on lines 3 and 5.
    std::string text;
    for (int line = 1; line <= 9; ++line) {
        if (line == 5) text += "aa x aa b";
        if (line == 9) text += "aa";
        if (line == 3) text += "b";
        text += "\n";
    }
    const FileMatches ab = combined_for(text, {"aa", "b"}, SearchMode::all_keywords);
    EXPECT_EQ(ab, (FileMatches{{{"行5", 3, "aa x aa b "}, {"行9", 1, "aa "}, {"行3", 1, "b "}}, 5}));
    // Swapping the keywords changes the order and the snippet of a shared place, not the counts.
    const FileMatches ba = combined_for(text, {"b", "aa"}, SearchMode::all_keywords);
    EXPECT_EQ(ba, (FileMatches{{{"行3", 1, "b "}, {"行5", 3, "aa x aa b "}, {"行9", 1, "aa "}}, 5}));
}

// quorvane-cli asks for compact lines; a keyword typed twice is several keywords all the same,
// whose combination needs records.
TEST(SeveralKeywords, ARepeatedKeywordGivesRecordsWhateverLineFormIsAskedFor) {
    for (const LineForm form : {LineForm::records, LineForm::compact}) {
        // Each of the two lines counts 1, not 2, although the keyword is given twice, so the total
        // is 2 in both forms.
        EXPECT_EQ(combined_for("報告 a\nb\n報告\n", {"報告", "報告"}, SearchMode::all_keywords, form),
                  (FileMatches{{{"行1", 1, "報告 a "}, {"行3", 1, "報告 "}}, 2}));
    }
}

TEST(SeveralKeywords, RepeatedKeywordCountsOnceAndOverlapsCountIndependently) {
    EXPECT_EQ(combined_for("議事録\n", {"議事録", "議事録"}, SearchMode::all_keywords),
              (FileMatches{{{"行1", 1, "議事録 "}}, 1}));
    // The characters of 東京 are part of 東京都 as well. Different keywords count the same characters
    // independently, so the one record has 1 + 1 = 2, unlike the repeated keyword above.
    EXPECT_EQ(combined_for("東京都\n", {"東京", "東京都"}, SearchMode::all_keywords),
              (FileMatches{{{"行1", 2, "東京都 "}}, 2}));
}

TEST(SeveralKeywords, MergeKeepsTheFirstPreviewEvenWhenEmpty) {
    const std::vector<std::pair<std::string, FileMatches>> per_keyword = {
        {"a", FileMatches{{{"1", 1, ""}}, 1}},
        {"b", FileMatches{{{"1", 2, "page text"}, {"3", 1, "p3"}}, 3}},
    };
    // Location "1" is found by both keywords: the counts add up to 1 + 2 = 3, and the empty
    // preview of "a" stays although "b" has a text. Location "3" comes from "b" alone, so the
    // total is 1 + 3 = 4.
    EXPECT_EQ(combine_keyword_results(per_keyword, SearchMode::all_keywords),
              (FileMatches{{{"1", 3, ""}, {"3", 1, "p3"}}, 4}));
    // With all_keywords, one keyword without matches empties the whole result, whatever the other
    // one found.
    EXPECT_EQ(combine_keyword_results({{"a", FileMatches{}}, per_keyword[1]}, SearchMode::all_keywords), FileMatches{});
}

TEST(SplitKeywords, AtAnyWhitespaceRun) {
    // U+3000, the ideographic space, separates keywords just as an ASCII space does.
    EXPECT_EQ(split_keywords("報告\u3000会議"), (std::vector<std::string>{"報告", "会議"}));
    // Splitting keeps a repeated word; that it counts once is settled later, when the file is
    // searched.
    EXPECT_EQ(split_keywords("議事録 議事録"), (std::vector<std::string>{"議事録", "議事録"}));
}

// With one thread a cancel raised while a file is searched is read before the next file.
std::vector<WorkerMessage> run_one_thread(const SearchJob& job, const FileSearch& search, std::atomic<bool>& cancel) {
    MessageQueue queue;
    run_search_worker(job, cancel, queue, search, 1);
    return take_all_messages(queue);
}

// The worker's messages must not depend on how many threads search ahead of the report.
class SearchWorker : public ::testing::TestWithParam<unsigned> {
protected:
    std::vector<WorkerMessage> run_worker(const SearchJob& job, const FileSearch& search, std::atomic<bool>& cancel) {
        // The queue is local to one run, so messages of an earlier run cannot mix in, and it is
        // drained only once the worker has returned.
        MessageQueue queue;
        run_search_worker(job, cancel, queue, search, GetParam());
        return take_all_messages(queue);
    }
};

// The parameter is the thread count handed to run_search_worker, so every TEST_P of this suite
// runs with 1, 2 and 4 threads against one expectation.
INSTANTIATE_TEST_SUITE_P(Threads, SearchWorker, ::testing::Values(1u, 2u, 4u));

// The counts run from 1 to the number of records, so the total is their sum: 3 records give 6 and
// 2 give 3. Unequal counts make a row that carries another record's count stand out.
FileMatches fake_matches(std::int64_t records) {
    FileMatches matches;
    for (std::int64_t i = 1; i <= records; ++i) matches.records.push_back({"行" + std::to_string(i), i, "p"});
    for (const MatchRecord& r : matches.records) matches.total += r.count;
    return matches;
}

TEST_P(SearchWorker, RowsAreNumberedAcrossFilesThenOneStatusPerFileThenDone) {
    const SearchJob job{{"k"}, SearchMode::all_keywords, {"d/a.txt", "d/none.txt", "e/b.txt"}};
    std::atomic<bool> cancel{false};
    const auto messages = run_worker(
        job,
        [](const std::string& path, ReaderContext&) {
            return path == "d/a.txt" ? fake_matches(3) : path == "e/b.txt" ? fake_matches(2) : FileMatches{};
        },
        cancel);
    // Row numbers run on from file to file: a.txt takes 1 to 3 and b.txt goes on at 4. The fifth
    // value of a row is its file's total, repeated in each of that file's rows. none.txt sends no
    // row but still its status, and done counts 3 files, 2 of them with matches.
    const std::vector<WorkerMessage> expected = {
        RowMessage{{1, "a.txt", "行1", 1, 6, "p", "d/a.txt"}},
        RowMessage{{2, "a.txt", "行2", 2, 6, "p", "d/a.txt"}},
        RowMessage{{3, "a.txt", "行3", 3, 6, "p", "d/a.txt"}},
        StatusMessage{1, 3},
        StatusMessage{2, 3},
        RowMessage{{4, "b.txt", "行1", 1, 3, "p", "e/b.txt"}},
        RowMessage{{5, "b.txt", "行2", 2, 3, "p", "e/b.txt"}},
        StatusMessage{3, 3},
        DoneMessage{3, 2, false},
    };
    EXPECT_EQ(messages, expected);
}

// The flag is set before the run starts, so no thread may begin a file. Done is sent all the same,
// with the list's 2 files, 0 files with matches and the cancelled mark.
TEST_P(SearchWorker, CancelBeforeTheFirstFileSendsOnlyDone) {
    std::atomic<bool> cancel{true};
    const auto messages = run_worker(
        {{"k"}, SearchMode::all_keywords, {"a", "b"}},
        [](const std::string&, ReaderContext&) {
            // A fatal ASSERT macro would not compile here, because it returns without a value and
            // this lambda must return a FileMatches.
            ADD_FAILURE() << "no file may be searched";
            return FileMatches{};
        },
        cancel);
    EXPECT_EQ(messages, (std::vector<WorkerMessage>{DoneMessage{2, 0, true}}));
}

TEST(SearchWorkerOneThread, CancelDuringTheLastFileStillReportsItAndEndsCancelled) {
    std::atomic<bool> cancel{false};
    const auto messages = run_one_thread(
        {{"k"}, SearchMode::all_keywords, {"a", "b"}},
        [&](const std::string& path, ReaderContext&) {
            // The flag goes up inside the search of the last file. That file's row and status are
            // still sent, and done is marked cancelled although no file was left out.
            if (path == "b") cancel = true;
            return fake_matches(1);
        },
        cancel);
    // Two files with one row and one status each, then done: 2 * 2 + 1 = 5. Index 3 is therefore
    // the status of "b" and index 4 is done.
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_EQ(messages[3], WorkerMessage(StatusMessage{2, 2}));
    EXPECT_EQ(messages[4], WorkerMessage(DoneMessage{2, 2, true}));
}

TEST(SearchWorkerOneThread, CancelMidRunStopsBeforeTheNextFile) {
    std::atomic<bool> cancel{false};
    std::vector<std::string> searched;
    const auto messages = run_one_thread(
        {{"k"}, SearchMode::all_keywords, {"a", "b", "c"}},
        [&](const std::string& path, ReaderContext&) {
            searched.push_back(path);
            if (path == "a") cancel = true;
            return fake_matches(1);
        },
        cancel);
    EXPECT_EQ(searched, std::vector<std::string>{"a"});
    // Done keeps the full length of the list, 3, beside the 1 file that was reported with matches,
    // so a cancelled run does not shrink the first number.
    EXPECT_EQ(messages, (std::vector<WorkerMessage>{RowMessage{{1, "a", "行1", 1, 1, "p", "a"}}, StatusMessage{1, 3},
                                                    DoneMessage{3, 1, true}}));
}

TEST_P(SearchWorker, RealFilesThroughTheReaders) {
    TempDir dir;
    write_file(dir.file("a.txt"), "x\nkey key\n");
    write_file(dir.file("b.md"), "nothing");
    std::atomic<bool> cancel{false};
    const SearchJob job{{"key"}, SearchMode::all_keywords, {dir.file("a.txt"), dir.file("b.md")}};
    const auto messages = run_worker(
        job,
        [&](const std::string& path, ReaderContext& context) {
            return search_file_for_keywords(path, job.keywords, job.mode, context);
        },
        cancel);
    // One row for a.txt, one status for each file and done make 4. The size is asserted first
    // because the fixed indexes below depend on it.
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(std::get<RowMessage>(messages[0]).row,
              (ResultRow{1, "a.txt", "行2", 2, 2, "key key ", dir.file("a.txt")}));
    EXPECT_EQ(std::get<DoneMessage>(messages[3]), (DoneMessage{2, 1, false}));
}

TEST(SearchWorkerThreads, ManyFilesGiveTheSameMessagesAsOneThread) {
    TempDir dir;
    std::vector<std::string> files;
    for (int i = 0; i < 200; ++i) {
        files.push_back(dir.file("f" + std::to_string(i) + ".txt"));
        std::string body;
        // File i gets i % 7 lines, from none to six, so files without a match lie between the
        // others. The line number in the text makes previews within a file differ, which would
        // show rows in the wrong order.
        for (int line = 0; line < i % 7; ++line) body += "x key y " + std::to_string(line) + "\n";
        write_file(files.back(), body);
    }
    const SearchJob job{{"key", "y"}, SearchMode::any_keyword, files};
    std::vector<std::vector<WorkerMessage>> runs;
    // The flag and the queue are made anew for each thread count, so the runs share nothing but
    // the job and its files.
    for (const unsigned threads : {1u, 2u, 8u}) {
        std::atomic<bool> cancel{false};
        MessageQueue queue;
        run_search_worker(
            job, cancel, queue,
            [&](const std::string& path, ReaderContext& context) {
                return search_file_for_keywords(path, job.keywords, job.mode, context);
            },
            threads);
        runs.push_back(take_all_messages(queue));
    }
    // 200 files are 28 full rounds of 0 to 6 lines, 28 * 21 = 588 rows, and four more files with 0
    // + 1 + 2 + 3 = 6. A line found by both keywords is one row, not two.
    EXPECT_EQ(runs[0].size(), 594u + 200u + 1u);  // rows, one status per file, done
    EXPECT_EQ(runs[1], runs[0]);
    EXPECT_EQ(runs[2], runs[0]);
}

TEST(SearchWorkerThreads, NoFileIsSearchedAheadWhileManyRecordsWait) {
    std::vector<std::string> files;
    for (int i = 0; i < 12; ++i) files.push_back(std::to_string(i));
    std::atomic<int> searched{0};
    const std::atomic<bool> cancel{false};
    ParallelFileSearch search(
        files,
        [&](const std::string& path, ReaderContext&) {
            ++searched;
            FileMatches matches;
            // The path is stored as the location, so that the loop below can tell whether take(i)
            // returned the records of file i or those of another.
            matches.records.assign(70000, MatchRecord{path, 1, ""});
            matches.total = 70000;
            return matches;
        },
        cancel, 2);
    // Two files' records (140 000) are over what may wait; the threads stop after them.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The sleep only gives the threads time to run too far: on a slow machine fewer files are
    // searched, and the check still holds. The limit of 3 leaves room for one file beyond the two
    // whose records wait.
    EXPECT_LE(searched.load(), 3);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const FileMatches matches = search.take(i);
        ASSERT_EQ(matches.records.size(), 70000u);
        EXPECT_EQ(matches.records.front().location, files[i]);
    }
    // Twelve calls for twelve files: waiting delayed the rest of the files but neither dropped one
    // nor searched one twice.
    EXPECT_EQ(searched.load(), 12);
}

TEST(SearchWorkerThreads, TheTakingThreadSearchesAheadWhileItsFileIsNotDone) {
    // "0" is held on the other thread until "2" is done; meanwhile the thread waiting for
    // "0" searches "1" and "2" itself instead of sleeping.
    const std::vector<std::string> files = {"0", "1", "2", "3"};
    std::promise<void> zero_started;
    std::promise<void> two_done;
    std::shared_future<void> two_done_future = two_done.get_future().share();
    std::mutex mutex;
    std::map<std::string, std::thread::id> searched_on;
    const std::atomic<bool> cancel{false};
    ParallelFileSearch search(
        files,
        [&](const std::string& path, ReaderContext&) {
            {
                // The inner block gives the lock back before the wait below. If it were held
                // there, the thread searching "2" could not enter its id, would never set
                // two_done, and both threads would hang.
                const std::lock_guard lock(mutex);
                searched_on[path] = std::this_thread::get_id();
            }
            if (path == "0") {
                // A promise can be set only once and a second set_value throws, so this also
                // relies on each path being searched a single time.
                zero_started.set_value();
                two_done_future.wait();
            }
            if (path == "2") two_done.set_value();
            return fake_matches(1);
        },
        cancel, 2);
    // "0" must be running on the other thread before the first take. Otherwise this thread could
    // pick up "0" itself, and the check of thread ids below would fail.
    zero_started.get_future().wait();
    // take(0) cannot return until "2" is done, and the other thread is blocked inside "0". This
    // thread therefore has to search "1" and "2" within that first call, or the test would never
    // end.
    for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(search.take(i).total, 1) << i;
    // search is still alive here, so the map is read under the mutex its lambda uses. Nothing is
    // checked for "3", which either thread may have searched.
    const std::lock_guard lock(mutex);
    EXPECT_NE(searched_on.at("0"), std::this_thread::get_id());
    EXPECT_EQ(searched_on.at("1"), std::this_thread::get_id());
    EXPECT_EQ(searched_on.at("2"), std::this_thread::get_id());
}

TEST(SearchWorkerThreads, CancelWhileAFileIsReportedSendsNothingOfLaterFiles) {
    std::atomic<bool> cancel{false};
    std::promise<void> pressed;
    std::shared_future<void> pressed_future = pressed.get_future().share();
    std::atomic<bool> first_started{false};
    MessageQueue queue;
    // run_search_worker returns only when the run is over, so it gets a thread of its own, and
    // this one stays free to raise cancel in the middle of the run.
    std::thread worker([&] {
        run_search_worker(
            {{"k"}, SearchMode::all_keywords, {"a", "b", "c", "d"}}, cancel, queue,
            [&](const std::string& path, ReaderContext&) {
                if (path == "a") {
                    // Set before the wait, so that the loop below goes on only once "a" is really
                    // being searched.
                    first_started = true;
                    pressed_future.wait();  // "a" is being searched when cancel is pressed
                }
                return fake_matches(1);
            },
            4);
    });
    while (!first_started) std::this_thread::yield();
    // The order matters: cancel is raised while "a" is still held. If "a" were released first, its
    // report could finish and later files be sent before the flag was up.
    cancel = true;
    pressed.set_value();
    // The join makes sure done is in the queue before the messages are taken, and that the locals
    // captured by reference outlive the thread.
    worker.join();
    // Whether the report had reached "a" when cancel was pressed depends on timing; either
    // way nothing of "b", "c" or "d" is sent, although threads may have searched them ahead.
    const std::vector<WorkerMessage> reported_a = {RowMessage{{1, "a", "行1", 1, 1, "p", "a"}}, StatusMessage{1, 4},
                                                   DoneMessage{4, 1, true}};
    const std::vector<WorkerMessage> before_a = {DoneMessage{4, 0, true}};
    const std::vector<WorkerMessage> messages = take_all_messages(queue);
    EXPECT_TRUE(messages == reported_a || messages == before_a) << ::testing::PrintToString(messages);
}

// Cuts off the temporary folder and the separator after it, hence the + 1. Each path must lie
// below the folder, since substr throws when its start is past the end.
std::vector<std::string> relative_to(const TempDir& dir, const std::vector<std::string>& paths) {
    std::vector<std::string> relative;
    for (const std::string& path : paths) relative.push_back(path.substr(dir.path().string().size() + 1));
    return relative;
}

TEST(CollectFiles, OwnFilesFirstThenSubfoldersDepthFirst) {
    TempDir dir;
    const std::string root = dir.file("root");
    write_file(root + "/top.txt", "");
    write_file(root + "/sub/inner.pdf", "");
    write_file(root + "/sub/deeper/deep.xlsx", "");
    write_file(root + "/sub/deeper/skip.log", "");
    write_file(root + "/Z/REPORT.PDF", "");
    const std::vector<std::string> files = relative_to(dir, collect_files({root}));
    // The walk keeps the listing order, so only relative order inside one folder's lines is fixed.
    ASSERT_EQ(files.size(), 4u);
    // Five files are written and four are collected, as skip.log has no searched extension.
    // top.txt comes first because a folder's own files go before those of its subfolders.
    EXPECT_EQ(files[0], "root/top.txt");
    const auto at = [&](const std::string& name) {
        return std::find(files.begin(), files.end(), name) - files.begin();
    };
    // inner.pdf is the only file directly in sub and deep.xlsx the only one collected below it, so
    // the two are neighbours wherever Z falls in the listing. A name that is not found gives
    // files.size(), so two missing names would not pass either.
    EXPECT_EQ(at("root/sub/deeper/deep.xlsx"), at("root/sub/inner.pdf") + 1);
}

TEST(CollectFiles, ExtensionRuleAndDuplicatesAndMissingFolders) {
    TempDir dir;
    for (const char* name : {"REPORT.PDF", "Notes.Txt", "a.b.xlsx", ".txt", "..txt", "readme", "x.pptx"})
        write_file(dir.file(std::string("d/") + name), "");
    std::vector<std::string> once = relative_to(dir, collect_files({dir.file("missing"), dir.file("d")}));
    std::sort(once.begin(), once.end());
    // Letter case is ignored, and a.b.xlsx goes by its last dot. Names with nothing but dots
    // before the extension, .txt and ..txt, are left out, as is readme, which has none. x.pptx
    // counts only where HAS_PPTX is true.
    std::vector<std::string> expected = {"d/Notes.Txt", "d/REPORT.PDF", "d/a.b.xlsx"};
    if (HAS_PPTX) expected.push_back("d/x.pptx");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(once, expected);
    // One folder given in two spellings is walked twice and its files are listed twice; the list
    // is not reduced to distinct paths.
    EXPECT_EQ(collect_files({dir.file("d"), dir.file("d/")}).size(), 2 * expected.size());
    // Joining never doubles a separator.
    EXPECT_EQ(collect_files({dir.file("d") + "/"}).front().find("//"), std::string::npos);
}

TEST(CollectFiles, LinksToFoldersInsideTheTreeAreNotFollowed) {
    TempDir dir;
    write_file(dir.file("real/a.txt"), "");
    write_file(dir.file("tree/b.txt"), "");
    // This link is named like a document but leads to a folder, so its name alone must not get it
    // collected. The next one points back at the tree, where a walk that followed it would go
    // round in circles. The third leads to a regular file and is collected under the link's own
    // name.
    ASSERT_EQ(symlink(dir.file("real").c_str(), dir.file("tree/link.txt").c_str()), 0);
    ASSERT_EQ(symlink(dir.file("tree").c_str(), dir.file("tree/loop").c_str()), 0);
    ASSERT_EQ(symlink(dir.file("real/a.txt").c_str(), dir.file("tree/file-link.md").c_str()), 0);
    std::vector<std::string> files = relative_to(dir, collect_files({dir.file("tree")}));
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"tree/b.txt", "tree/file-link.md"}));
    // A folder given directly is walked even when it is a link.
    ASSERT_EQ(symlink(dir.file("real").c_str(), dir.file("given").c_str()), 0);
    EXPECT_EQ(relative_to(dir, collect_files({dir.file("given")})), std::vector<std::string>{"given/a.txt"});
}

TEST(CollectFiles, FoldersThatCannotBeListedAreSkippedSilently) {
    TempDir dir;
    write_file(dir.file("d/b.txt"), "");
    write_file(dir.file("plain.txt"), "");
    ::testing::internal::CaptureStderr();
    // A plain file given as a folder and a folder that does not exist both add nothing, and the
    // walk still goes on to the last one.
    EXPECT_EQ(relative_to(dir, collect_files({dir.file("plain.txt"), dir.file("none"), dir.file("d")})),
              std::vector<std::string>{"d/b.txt"});
    if (geteuid() != 0) {  // permissions do not bind root
        write_file(dir.file("e/locked/a.txt"), "");
        write_file(dir.file("e/c.txt"), "");
        // Mode 0 takes away the right to list the folder. Its parent must still yield c.txt, so
        // one closed subfolder does not end the walk around it.
        ASSERT_EQ(chmod(dir.file("e/locked").c_str(), 0), 0);
        EXPECT_EQ(relative_to(dir, collect_files({dir.file("e")})), std::vector<std::string>{"e/c.txt"});
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(CollectFiles, FifoNamedLikeADocumentIsCollectedAndSearchedWithoutBlocking) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "d");
    // Opening a FIFO for reading normally blocks until a writer opens it. None does here, so an
    // ordinary open would stall the run for good.
    ASSERT_EQ(mkfifo(dir.file("d/pipe.csv").c_str(), 0600), 0);
    const auto files = collect_files({dir.file("d")});
    ASSERT_EQ(files.size(), 1u);
    std::atomic<bool> cancel{false};
    MessageQueue queue;
    // No file search is passed, so this goes through the worker's default one. The pipe then
    // counts as one file without matches in the done message.
    run_search_worker({{"k"}, SearchMode::all_keywords, files}, cancel, queue);
    EXPECT_EQ(take_all_messages(queue).back(), WorkerMessage(DoneMessage{1, 0, false}));
}

}  // namespace
}  // namespace quorvane
