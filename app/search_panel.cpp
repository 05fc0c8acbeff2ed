// SearchPanel's controls, folder rows (browse, clear), keyword history (refresh, pick, clear) and matching options.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>

#include "app/search_panel.hpp"
#include "base/unicode_text.hpp"
#include "store/history.hpp"
#include "ui/history_combo.hpp"
#include "ui/platform.hpp"
#include "ui/problem_list_window.hpp"
#include "ui/qt_text.hpp"
#include "ui/widget_sizes.hpp"

namespace quorvane {

// An empty choice counts as AND, and every text other than the exact, case-sensitive "AND" gives
// any_keyword: "" and "AND" give all_keywords, "OR" gives any_keyword, and so would "and". The
// texts must match those that create_mode_buttons binds.
SearchMode search_mode_of_choice(const QString& choice) {
    return choice.isEmpty() || choice == QLatin1String("AND") ? SearchMode::all_keywords : SearchMode::any_keyword;
}

SearchPanel::SearchPanel(QWidget& root, Platform& platform, const StartupSettings& settings, RunResultsView& results,
                         const ReadingChoices& choices)
    : root_(&root),
      platform_(platform),
      results_(results),
      choices_(choices),
      matching_settings_(settings.matching),
      problem_model_(std::make_unique<ProblemTableModel>()) {
    // One index walks both lists, so settings.folders needs an entry for each of folder_vars. The
    // create_ methods bind widgets to these variables later.
    for (std::size_t i = 0; i < folder_vars.size(); ++i) {
        folder_vars[i].set(QString::fromStdString(settings.folders[i]));
    }
}

SearchPanel::~SearchPanel() {
    // The worker keeps the flag and the queue alive itself; stopping it early only spares work.
    if (is_searching) cancel_search_flag->store(true);
}

// `row` must lie in 0 to FOLDER_COUNT - 1, since it indexes folder_vars here without a check. Both
// buttons capture it by value, so each keeps acting on its own row after this returns.
SearchPanel::FolderRow SearchPanel::create_folder_row(int row, QWidget* parent) {
    auto* entry = new QLineEdit(parent);
    set_width_in_characters(*entry, 60);
    bind_line_edit(folder_vars[static_cast<std::size_t>(row)], *entry);
    auto* browse = new QPushButton(utf8("参照"), parent);
    auto* clear = new QPushButton(utf8("クリア"), parent);
    connect(browse, &QPushButton::clicked, this, [this, row] { browse_folder(row); });
    connect(clear, &QPushButton::clicked, this, [this, row] { clear_single_folder(row); });
    return {entry, browse, clear};
}

// Sets search_button and history_combo for the other methods: refresh_history and
// on_history_selected go through history_combo, so this must run before them.
SearchPanel::KeywordControls SearchPanel::create_keyword_controls(QWidget* parent) {
    auto* keyword_entry = new QLineEdit(parent);
    set_width_in_characters(*keyword_entry, 40);
    bind_line_edit(keyword_var, *keyword_entry);
    search_button = new QPushButton(utf8("検索開始"), parent);
    history_combo = new HistoryCombo(parent);
    set_width_in_characters(*history_combo, 30);
    auto* clear_history_button = new QPushButton(utf8("履歴クリア"), parent);
    connect(search_button, &QPushButton::clicked, this, [this] { start_search(); });
    connect(history_combo, &HistoryCombo::picked, this, [this] { on_history_selected(); });
    connect(clear_history_button, &QPushButton::clicked, this, [this] { clear_history(); });
    return {keyword_entry, search_button, history_combo, clear_history_button};
}

// Both buttons share search_mode_var. Its values are the plain "AND" and "OR" that
// search_mode_of_choice compares, not the longer labels shown.
std::array<QRadioButton*, 2> SearchPanel::create_mode_buttons(QWidget* parent) {
    auto* and_button = new QRadioButton(utf8("AND（すべて含む）"), parent);
    auto* or_button = new QRadioButton(utf8("OR（いずれか含む）"), parent);
    bind_radio_button(search_mode_var, *and_button, QStringLiteral("AND"));
    bind_radio_button(search_mode_var, *or_button, QStringLiteral("OR"));
    return {and_button, or_button};
}

std::vector<QCheckBox*> SearchPanel::create_option_boxes(QWidget* parent) {
    const struct {
        const char* text;
        std::string_view key;
        bool on;
    } options[] = {
        {"大文字と小文字を区別しない", IGNORE_CASE_KEY, matching_settings_.ignore_case},
        {"全角と半角を区別しない", IGNORE_WIDTH_KEY, matching_settings_.ignore_width},
        {"ひらがなとカタカナを区別しない", IGNORE_KANA_KEY, matching_settings_.ignore_kana},
    };
    std::vector<QCheckBox*> boxes;
    for (const auto& option : options) {
        auto* box = new QCheckBox(utf8(option.text), parent);
        // Set before the connection is made: toggled would otherwise run set_matching_option and
        // write the stored value straight back.
        box->setChecked(option.on);
        // The key is copied out of the loop's array, which ends with this method. It is a view, so
        // the characters behind it must outlive the box.
        connect(box, &QCheckBox::toggled, this, [this, key = option.key](bool on) { set_matching_option(key, on); });
        boxes.push_back(box);
    }
    return boxes;
}

QPushButton* SearchPanel::create_cancel_button(QWidget* parent) {
    cancel_button = new QPushButton(utf8("中止"), parent);
    // No search runs yet, so there is nothing to cancel.
    cancel_button->setEnabled(false);
    connect(cancel_button, &QPushButton::clicked, this, [this] { cancel_searching(); });
    return cancel_button;
}

QLabel* SearchPanel::create_status_label(QWidget* parent) {
    auto* status_label = new QLabel(parent);
    status_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    status_var.set(utf8(IDLE_STATUS_TEXT));
    bind_label(status_var, *status_label);
    return status_label;
}

QPushButton* SearchPanel::create_problems_button(QWidget* parent) {
    problems_button_ = new QPushButton(parent);
    problems_button_->setObjectName(QStringLiteral("problems_button"));
    problems_button_->setFlat(true);
    problems_button_->setCursor(Qt::PointingHandCursor);
    // Hidden explicitly, so that showing the parent does not bring it up as well.
    problems_button_->hide();
    connect(problems_button_, &QPushButton::clicked, this, [this] { open_problem_list(); });
    return problems_button_;
}

void SearchPanel::browse_folder(int row) {
    if (row < 0 || row >= FOLDER_COUNT) return;
    const std::optional<QString> folder = platform_.choose_folder(root_);
    // A dialog closed without a choice leaves both the field and the stored list as they were.
    if (!folder) return;
    folder_vars[static_cast<std::size_t>(row)].set(*folder);
    save_folder_fields(false);
}

// Empties one field but stores the whole list, so the other rows' present texts are saved along
// with it.
void SearchPanel::clear_single_folder(int row) {
    if (row < 0 || row >= FOLDER_COUNT) return;
    folder_vars[static_cast<std::size_t>(row)].set(QString());
    save_folder_fields(false);
}

// Trimming affects only what is stored; the fields keep their text. With `trimmed`, a field
// holding " /data " is stored as "/data"; browsing and clearing pass false and store it with its
// spaces.
void SearchPanel::save_folder_fields(bool trimmed) {
    std::array<std::string, FOLDER_COUNT> folders;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const std::string text = folder_vars[i].get_utf8();
        folders[i] = trimmed ? std::string(trim_whitespace(text)) : text;
    }
    save_folder_list(folders);
}

// Replaces the combo's entries with those read from the store, so a change to the history must be
// saved before this is called.
void SearchPanel::refresh_history() {
    QStringList entries;
    for (const auto& entry : load_history()) entries << QString::fromStdString(history_entry_text(entry));
    history_combo->set_entries(entries);
}

void SearchPanel::on_history_selected() {
    const QString picked = history_combo->shown_text();
    // An empty pick must not wipe a keyword already typed.
    if (!picked.isEmpty()) keyword_var.set(picked);
}

void SearchPanel::clear_history() {
    // Saved first because refresh_history reads the store again: the other way round, the combo
    // would still list the old entries.
    save_history(nlohmann::ordered_json::array());
    refresh_history();
    keyword_var.set(QString());
    platform_.show_information(root_, QString::fromUtf8("履歴クリア"), QString::fromUtf8("検索履歴をクリアしました。"));
}

// Keeps matching_settings_ and the stored option in step. Turning the kana box off, for example,
// sets ignore_kana to false and then saves false under IGNORE_KANA_KEY.
void SearchPanel::set_matching_option(std::string_view key, bool on) {
    if (key == IGNORE_CASE_KEY) {
        matching_settings_.ignore_case = on;
    } else if (key == IGNORE_WIDTH_KEY) {
        matching_settings_.ignore_width = on;
    } else if (key == IGNORE_KANA_KEY) {
        matching_settings_.ignore_kana = on;
    } else {
        // An unknown key leaves before the save, so it never reaches the settings store.
        return;
    }
    save_matching_option(key, on);
}

}  // namespace quorvane
