// Builds a search run from what a front end gathered: the one place where the window and
// quorvane-cli turn checked input into the files and the job.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "search/file_formats.hpp"
#include "search/match/match_options.hpp"
#include "searchrun/keywords.hpp"
#include "searchrun/result_row.hpp"
#include "searchrun/run_texts.hpp"
#include "searchrun/search_worker.hpp"

namespace quorvane {

// What a run is asked to do beyond its keywords and folders.
struct RunChoices {
    SearchMode mode = SearchMode::all_keywords;
    MatchOptions options{};
    FormatSet formats = target_exts();
    bool use_cache = true;
    // The cache's folder; nothing for the user's cache folder (default_cache_folder).
    std::optional<std::string> cache_folder;
    unsigned threads = 0;  // 0 for the default
    HandOver hand_over = HandOver::rows;
};

// A run ready to start: its job, and the folders that could not be listed.
struct PlannedRun {
    SearchJob job;
    std::vector<ProblemRow> folder_problems;  // in the order the folders were walked
};

// Collects the files of `input`'s folders of `choices.formats` (collect_files) and makes the
// job of `input`'s keywords with `choices`: the cache when it is on and has a folder (none when
// the user's cache folder cannot be named). The job's file list is empty when no file was
// found. `input` must have passed check_run_input (no problem); its keywords are moved out.
// Throws only when memory runs out.
PlannedRun plan_run(RunInput& input, const RunChoices& choices);

}  // namespace quorvane
