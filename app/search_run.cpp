// SearchPanel's search run: the checks and start, the poll of the worker's messages, cancelling.
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <iterator>
#include <thread>
#include <utility>
#include <variant>

#include "app/search_panel.hpp"
#include "base/diagnostics.hpp"
#include "searchrun/keywords.hpp"
#include "searchrun/run_plan.hpp"
#include "searchrun/run_texts.hpp"
#include "store/history.hpp"
#include "ui/platform.hpp"
#include "ui/problem_list_window.hpp"
#include "ui/qt_text.hpp"

namespace quorvane {

namespace {

// Takes the next `count` rows (all that are left when fewer) out of `blocks`, starting at block
// `next`, in their blocks. A block with rows on both sides of the boundary is split and keeps
// its later rows for the next call.
std::vector<std::vector<ResultRow>> take_rows(std::vector<std::vector<ResultRow>>& blocks, std::size_t& next,
                                              std::size_t count) {
    std::vector<std::vector<ResultRow>> taken;
    for (; count > 0 && next < blocks.size(); ++next) {
        std::vector<ResultRow>& block = blocks[next];
        if (block.size() > count) {
            const auto boundary = block.begin() + static_cast<std::ptrdiff_t>(count);
            taken.emplace_back(std::make_move_iterator(block.begin()), std::make_move_iterator(boundary));
            block.erase(block.begin(), boundary);
            break;
        }
        count -= block.size();
        taken.push_back(std::move(block));
    }
    return taken;
}

}  // namespace

void SearchPanel::start_search() {
    std::vector<std::string> folder_fields;
    for (const TextVar& folder : folder_vars) folder_fields.push_back(folder.get_utf8());
    RunInput input = check_run_input(keyword_var.get_utf8(), folder_fields);
    if (!input.problem.empty()) {
        platform_.show_warning(root_, utf8("警告"), utf8(input.problem));
        return;
    }
    const SearchMode mode = search_mode_of_choice(search_mode_var.get());
    if (is_searching) {
        platform_.show_information(root_, utf8("情報"), utf8("検索処理が既に実行中です。"));
        return;
    }

    save_folder_fields(true);
    add_history(input.keyword_text);
    refresh_history();
    const MatchOptions options{matching_settings_.ignore_case, matching_settings_.ignore_width,
                               matching_settings_.ignore_kana};
    results_.begin_run(input.keyword_text, input.keywords, options);
    clear_problems();

    PlannedRun planned =
        plan_run(input, RunChoices{mode, options, choices_.formats(), choices_.cache_enabled(), std::nullopt});
    add_problems(std::move(planned.folder_problems));
    if (planned.job.file_list.empty()) {
        platform_.show_information(root_, utf8("情報"), utf8(NO_TARGET_FILES_TEXT));
        status_var.set(utf8(IDLE_STATUS_TEXT));
        return;
    }

    cancel_search_flag->store(false);
    show_running(true);
    status_var.set(utf8("検索中..."));
    root_->repaint();  // show the text and the buttons before the worker starts

    (void)result_queue->take_all_grouped();  // anything left over belongs to no run
    try {
        // Detached: the program never waits for a worker. The worker holds its own references
        // to the flag and the queue, so they live as long as it does.
        std::thread(&SearchPanel::run_worker, std::move(planned.job), cancel_search_flag, result_queue).detach();
    } catch (const std::exception& e) {
        show_running(false);
        status_var.set(utf8(IDLE_STATUS_TEXT));
        platform_.show_error(root_, utf8("エラー"), utf8("検索を開始できませんでした。\n") + utf8(e.what()));
        return;
    }
    schedule_poll();
}

void SearchPanel::show_running(bool running) {
    is_searching = running;
    cancel_button->setEnabled(running);
    search_button->setEnabled(!running);
}

void SearchPanel::run_worker(const SearchJob& job, const std::shared_ptr<std::atomic<bool>>& cancel,
                             const std::shared_ptr<MessageQueue>& queue) {
    try {
        run_search_worker(job, *cancel, *queue);
    } catch (const std::exception& e) {
        // Only running out of resources gets here. The run still ends, so the window does
        // not stay in its searching state.
        print_diagnostic("search", "", e.what());
        try {
            queue->push(DoneMessage{static_cast<std::int64_t>(job.file_list.size()), 0, true});
        } catch (...) {
        }
    }
}

void SearchPanel::schedule_poll() {
    QTimer::singleShot(POLL_INTERVAL_MS, this, [this] { process_queue(); });
}

void SearchPanel::process_queue() {
    TakenMessages taken = result_queue->take_all_grouped();
    std::size_t next_block = 0;
    std::size_t rows_applied = 0;
    std::vector<ProblemRow> problems;
    for (PlacedMessage& placed : taken.others) {
        if (const auto* status = std::get_if<StatusMessage>(&placed.message)) {
            status_var.set(utf8(progress_text(*status)));
        } else if (auto* problem = std::get_if<ProblemMessage>(&placed.message)) {
            problems.push_back(std::move(problem->problem));
        } else if (const auto* done = std::get_if<DoneMessage>(&placed.message)) {
            // The run's whole list is counted when its box shows.
            add_problems(std::exchange(problems, {}));
            // The rows that came before "done" are in the table when its box shows.
            results_.add_row_blocks(take_rows(taken.row_blocks, next_block, placed.rows_before - rows_applied));
            rows_applied = placed.rows_before;
            show_running(false);
            const QString hits = QString::number(results_.row_count());
            status_var.set(utf8(final_status_text(*done)));
            if (done->cancelled) {
                platform_.show_information(root_, utf8("検索中止"),
                                           utf8("検索を中断しました。\n現在のヒット件数: %1 件").arg(hits));
            } else {
                platform_.show_information(root_, utf8("検索完了"),
                                           utf8("検索が完了しました。\nヒット件数: %1 件").arg(hits));
            }
        }
    }
    results_.add_row_blocks(take_rows(taken.row_blocks, next_block, SIZE_MAX));
    add_problems(std::move(problems));
    if (is_searching || !result_queue->empty()) schedule_poll();
}

void SearchPanel::cancel_searching() {
    if (!is_searching) return;
    cancel_search_flag->store(true);
    status_var.set(utf8("検索中止要求中..."));
    root_->repaint();
}

bool SearchPanel::worker_may_be_running() const {
    // Besides this window, only a worker holds the queue.
    return result_queue.use_count() > 1;
}

}  // namespace quorvane
