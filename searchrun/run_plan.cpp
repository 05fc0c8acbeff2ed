// Builds a search run from checked input and the front end's choices.
#include "searchrun/run_plan.hpp"

#include <utility>

#include "cache/cache_place.hpp"
#include "searchrun/collect_files.hpp"

namespace quorvane {

// Turns checked input into a job ready for the search worker, moving the keywords out of `input`,
// so each input serves one run.
PlannedRun plan_run(RunInput& input, const RunChoices& choices) {
    PlannedRun run;
    run.job.file_list = collect_files(input.folders, run.folder_problems, choices.formats);
    run.job.keywords = std::move(input.keywords);
    run.job.mode = choices.mode;
    run.job.threads = choices.threads;
    run.job.hand_over = choices.hand_over;
    run.job.options = choices.options;
    if (choices.use_cache) {
        const std::string folder = choices.cache_folder.value_or(default_cache_folder());
        // An empty name, given or default, leaves `cache` unset, and the worker then reads
        // documents without one.
        if (!folder.empty()) run.job.cache = CacheSettings{folder};
    }
    return run;
}

}  // namespace quorvane
