// ResultsPanel's text pane (本文表示): the current row's place asked for, its answer shown, the pane opened or
// closed and given its height.
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "app/results_panel.hpp"
#include "cache/cache_place.hpp"
#include "store/settings.hpp"
#include "ui/keyword_highlight.hpp"
#include "ui/preview_pane.hpp"
#include "ui/preview_reader.hpp"
#include "ui/qt_text.hpp"
#include "ui/result_table_model.hpp"

namespace quorvane {

namespace {

// The pane's title for a place: the file's name and the place.
QString place_title(const PreviewRequest& request) {
    const std::size_t slash = request.path.find_last_of('/');
    const std::string name = slash == std::string::npos ? request.path : request.path.substr(slash + 1);
    return QString::fromStdString(name) + QStringLiteral("  ") + QString::fromStdString(request.location);
}

}  // namespace

void ResultsPanel::show_preview(bool shown) {
    if (preview_toggle_->isChecked() != shown) preview_toggle_->setChecked(shown);  // comes back here
    if (preview_shown_ == shown) return;
    preview_shown_ = shown;
    preview_pane_->setVisible(shown);
    save_preview_shown(shown);
    if (shown) {
        preview_pane_placed_ = false;
        place_preview_pane();
        update_preview();
    } else {
        preview_reader_->cancel();
    }
}

void ResultsPanel::place_preview_pane() {
    if (preview_pane_placed_ || preview_pane_->isHidden()) return;
    const int room = result_splitter_->height() - result_splitter_->handleWidth();
    if (room <= 0) return;  // not laid out yet: the splitter's first resize comes back here
    // The user's own height, else a third of the area: the table is what a search is for.
    const int pane = std::clamp(preview_height_.value_or(room / 3), 0, room);
    result_splitter_->setSizes({room - pane, pane});
    preview_pane_placed_ = true;
}

void ResultsPanel::step_preview(bool forward) {
    if (preview_shown_) preview_pane_->step(forward);
}

void ResultsPanel::update_preview() {
    if (!preview_shown_) return;
    const QModelIndex current = tree->currentIndex();
    const ResultRow* row = current.isValid() ? shown_row(current.row()) : nullptr;
    if (row == nullptr) {
        preview_reader_->cancel();
        preview_pane_->show_message(QString(), QString());
        return;
    }
    PreviewRequest request{row->path, row->location, row->stamp, std::nullopt};
    // Documents through the extraction cache when it is on: the reading the search kept, at once.
    if (choices_.cache_enabled()) {
        const std::string cache_folder = default_cache_folder();
        if (!cache_folder.empty()) request.cache = CacheSettings{cache_folder};
    }
    preview_pane_->show_message(place_title(request), utf8("読み込み中..."));
    preview_reader_->request(std::move(request));
}

void ResultsPanel::show_place_text(const PreviewRequest& request, PlaceText&& text) {
    const QString title = place_title(request);
    switch (text.state) {
        case PlaceTextState::vanished:
            preview_pane_->show_message(title, utf8("ファイルが見つかりません（検索後に移動または削除されました）。"));
            return;
        case PlaceTextState::not_found:
            preview_pane_->show_message(title, utf8("この位置のテキストを読み込めませんでした。"));
            return;
        case PlaceTextState::changed:
        case PlaceTextState::found:
            break;
    }
    QStringList notes;
    if (text.state == PlaceTextState::changed) notes << utf8("ファイルは検索後に変更されています。");
    if (text.cut) notes << utf8("先頭の %1 文字だけを表示しています。").arg(PLACE_TEXT_MAX_CHARACTERS);
    preview_pane_->show_text(title, notes.join(QLatin1Char(' ')), QString::fromStdString(text.text),
                             snippet_highlight_->keywords(), snippet_highlight_->options());
}

}  // namespace quorvane
