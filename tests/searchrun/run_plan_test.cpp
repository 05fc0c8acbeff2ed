// Building a run from checked input: the files of the chosen formats, the folders that could
// not be listed, the job's keywords and choices, and where its cache lies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "searchrun/run_plan.hpp"
#include "tests/support/test_support.hpp"

namespace quorvane {
namespace {

using testing::TempDir;
using testing::write_file;

// Turns checked input into a planned run and compares the job with what went in. Each test writes
// small files to a temporary folder, passes raw text and folders through check_run_input, then
// hands the result and a RunChoices to plan_run. The second test also changes the process
// environment, so it puts XDG_CACHE_HOME back before an assertion can end it early.
TEST(RunPlan, CollectsTheChosenFormatsAndCarriesTheChoices) {
    TempDir dir;
    write_file(dir.file("a/1.txt"), "x");
    write_file(dir.file("a/2.odt"), "x");
    write_file(dir.file("a/3.pdf"), "x");
    // The two spaces give two keywords and no empty one between them. The empty folder entry
    // leaves no folder problem, while the missing folder leaves one.
    RunInput input = check_run_input("報告  予算", {dir.file("a"), "", dir.file("missing")});
    ASSERT_TRUE(input.problem.empty());

    const RunChoices choices{
        SearchMode::any_keyword, MatchOptions{true, false, true}, FormatSet{".odt", ".txt"}, true, dir.file("cache"), 3,
        HandOver::file_results};
    const PlannedRun run = plan_run(input, choices);
    EXPECT_EQ(run.job.file_list, (std::vector<std::string>{dir.file("a/1.txt"), dir.file("a/2.odt")}));
    ASSERT_EQ(run.folder_problems.size(), 1u);
    EXPECT_EQ(run.folder_problems[0].path, dir.file("missing"));
    EXPECT_EQ(run.job.keywords, (std::vector<std::string>{"報告", "予算"}));
    EXPECT_EQ(run.job.mode, SearchMode::any_keyword);
    EXPECT_EQ(run.job.options, (MatchOptions{true, false, true}));
    EXPECT_EQ(run.job.threads, 3u);
    EXPECT_EQ(run.job.hand_over, HandOver::file_results);
    ASSERT_TRUE(run.job.cache.has_value());
    EXPECT_EQ(run.job.cache->folder, dir.file("cache"));
}

TEST(RunPlan, TheCacheIsTheUsersOwnOrNone) {
    TempDir dir;
    write_file(dir.file("a/1.docx"), "x");
    const auto planned = [&](bool use_cache) {
        RunInput input = check_run_input("x", {dir.file("a")});
        return plan_run(input, RunChoices{SearchMode::all_keywords, {}, target_exts(), use_cache, std::nullopt});
    };
    // setenv may invalidate the pointer from getenv, so the value is copied first. Null means the
    // variable was unset, and it is then unset again.
    const char* const before = std::getenv("XDG_CACHE_HOME");
    const std::optional<std::string> kept = before ? std::optional<std::string>(before) : std::nullopt;
    ::setenv("XDG_CACHE_HOME", dir.file("home-cache").c_str(), 1);
    const PlannedRun with = planned(true);
    if (kept) {
        ::setenv("XDG_CACHE_HOME", kept->c_str(), 1);
    } else {
        ::unsetenv("XDG_CACHE_HOME");
    }
    ASSERT_TRUE(with.job.cache.has_value());
    // With start position 0, rfind can match only at the very front, which makes this a prefix
    // test.
    EXPECT_EQ(with.job.cache->folder.rfind(dir.file("home-cache"), 0), 0u) << with.job.cache->folder;
    EXPECT_FALSE(planned(false).job.cache.has_value());
    EXPECT_EQ(planned(false).job.file_list, (std::vector<std::string>{dir.file("a/1.docx")}));
}

}  // namespace
}  // namespace quorvane
