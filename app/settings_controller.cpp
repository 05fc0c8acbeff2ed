// SettingsController's settings: the formats collected, the cache, and the settings window (opening it, choosing the
// picture, the about box, storing the choices when it closes).
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <thread>

#include "app/settings_controller.hpp"
#include "base/diagnostics.hpp"
#include "base/unicode_text.hpp"
#include "cache/cache_place.hpp"
#include "cache/extraction_cache.hpp"
#include "ui/about_text.hpp"
#include "ui/platform.hpp"
#include "ui/qt_text.hpp"
#include "ui/settings_window.hpp"

namespace quorvane {

namespace {

// Converts to UTF-8 and back because trim_whitespace works on standard strings; text that is only
// whitespace comes back empty, which close_settings relies on for the font family.
QString trimmed(const QString& text) {
    return QString::fromStdString(std::string(trim_whitespace(text.toStdString())));
}

}  // namespace

// Copies the start-up values only and builds no widgets. When no format list was stored, the
// choice falls back to target_exts(), while a stored list goes through format_set_from_names.
SettingsController::SettingsController(QWidget& root, Platform& platform, const StartupSettings& settings)
    : root_(&root),
      platform_(platform),
      image_path(QString::fromStdString(settings.image_path)),
      display_text(QString::fromStdString(settings.display_text)),
      display_font_family(QString::fromStdString(settings.display_font_family)),
      display_font_size(settings.display_font_size),
      cache_enabled_(settings.cache),
      formats_(settings.formats ? format_set_from_names(*settings.formats) : target_exts()) {}

QPushButton* SettingsController::create_settings_button(QWidget* parent) {
    auto* button = new QPushButton(utf8("設定"), parent);
    connect(button, &QPushButton::clicked, this, [this] { open_settings(); });
    return button;
}

// Evaluated anew for each box: settings_window is null before the first opening, after
// close_settings and once the window is deleted, and the main window then takes its place.
QWidget* SettingsController::settings_box_parent() const {
    return settings_window.isNull() ? root_ : static_cast<QWidget*>(settings_window.data());
}

// The change is tried on a copy, so a refused one leaves formats_ and the stored list as they
// were. With a single format left, unchecking it empties the copy, nothing is saved, and the
// window is told to show the old set again.
void SettingsController::set_format(const std::string& extension, bool on) {
    const std::string dotted = known_format_extension(extension);
    // An extension that known_format_extension does not recognise comes back empty and changes
    // nothing.
    if (dotted.empty()) return;
    FormatSet chosen = formats_;
    if (on) {
        chosen.insert(dotted);
    } else {
        chosen.erase(dotted);
    }
    if (!chosen.empty() && chosen != formats_) {
        formats_ = std::move(chosen);
        save_format_list(format_names(formats_));
    }
    // Runs even when the change was refused, since the clicked box has already changed its look
    // and must be put back in step with formats_.
    if (!settings_window.isNull()) settings_window->show_formats(formats_);
}

void SettingsController::set_cache_enabled(bool on) {
    if (on == cache_enabled_) return;
    cache_enabled_ = on;
    save_cache_setting(on);
}

// The deletion and the measuring run on a detached thread, and widgets are touched only before it
// starts and in the call queued back. An empty folder name means there is no cache to clear.
void SettingsController::clear_extraction_cache() {
    const std::string folder = default_cache_folder();
    if (folder.empty()) return;
    // Stays disabled until the queued call below enables it, so the same window cannot start a
    // second clearing meanwhile.
    if (!settings_window.isNull()) settings_window->clear_cache_button()->setEnabled(false);
    // The result comes back to the window's thread as a queued call on this object, dropped
    // if the object is gone by then.
    std::thread([this, folder] {
        // An exception that left the thread's function would end the whole program, so a failure
        // is only reported on standard error.
        try {
            clear_cache(folder);
        } catch (const std::exception& e) {
            print_diagnostic("clear cache", folder, e.what());
        }
        // Measured after a failed clearing too, so the window shows what is really left on disk.
        const std::int64_t size = cache_size_on_disk(folder);
        QMetaObject::invokeMethod(
            this,
            [this, size] {
                // The user may have closed the window while the cache was being emptied.
                if (settings_window.isNull()) return;
                settings_window->show_cache_size(size);
                settings_window->clear_cache_button()->setEnabled(true);
            },
            Qt::QueuedConnection);
    }).detach();
}

void SettingsController::open_settings() {
    if (!settings_window.isNull()) {
        // Open already: to the front, with the edits it holds.
        settings_window->bring_to_front();
        return;
    }
    auto* window = new SettingsWindow(root_, sorted_unique_families(platform_.font_families()));
    // Set before anything else uses the window, as set_format, settings_box_parent and the picture
    // code all find it through this pointer.
    settings_window = window;
    settings_image_label = window->image_label();
    settings_preview_image = QPixmap();
    text_input = window->text_input();
    font_family_combo = window->font_family_combo();
    font_size_combo = window->font_size_combo();

    text_input->setPlainText(display_text);
    font_family_var.set(display_font_family);
    font_size_var.set(QString::number(display_font_size));
    // The boxes are given the stored values first and bound to the variables afterwards;
    // close_settings reads the variables, not the boxes.
    set_combo_text(*font_family_combo, font_family_var.get());
    set_combo_text(*font_size_combo, font_size_var.get());
    bind_editable_combo(font_family_var, *font_family_combo);
    bind_editable_combo(font_size_var, *font_size_combo);

    window->show_formats(formats_);
    connect(window, &SettingsWindow::format_toggled, this,
            [this](const std::string& extension, bool on) { set_format(extension, on); });
    connect(window->select_image_button(), &QPushButton::clicked, this, [this] { select_image(); });
    window->cache_box()->setChecked(cache_enabled_);
    window->show_cache_size(cache_size_on_disk(default_cache_folder()));
    // QCheckBox::clicked comes only from the user's action, not from setChecked, so filling in the
    // box above never stores anything.
    connect(window->cache_box(), &QCheckBox::clicked, this, [this](bool on) { set_cache_enabled(on); });
    connect(window->clear_cache_button(), &QPushButton::clicked, this, [this] { clear_extraction_cache(); });
    connect(window, &SettingsWindow::about_requested, this, [this] { show_about(); });
    connect(window, &SettingsWindow::close_requested, this, [this] { close_settings(); });
    window->show();
    // Shown first, so that an error box about the picture stands over the whole window.
    if (!image_path.isEmpty()) _set_settings_image(image_path);
}

void SettingsController::select_image() {
    const std::optional<QString> chosen =
        platform_.choose_open_file(settings_box_parent(), utf8("画像ファイルを選択"),
                                   {{utf8("画像ファイル"), QStringLiteral("*.png;*.jpg;*.jpeg;*.bmp;*.gif")},
                                    {utf8("すべてのファイル"), QStringLiteral("*.*")}});
    // A cancelled dialog gives no value and leaves the current picture alone.
    if (chosen) {
        // Stored before any attempt to decode it.
        image_path = *chosen;
        save_image_path(image_path.toStdString());
        _set_main_image(image_path);
        _set_settings_image(image_path);
    }
    // The window stays in front after the dialog.
    if (!settings_window.isNull()) settings_window->bring_to_front();
}

void SettingsController::show_about() {
    platform_.show_information(settings_box_parent(), utf8(ABOUT_TITLE), about_text());
}

// Order matters here: the edits are read while the widgets are still reachable, then stored, then
// shown in the main window, and only then are the pointers dropped. A second call finds
// settings_window null and does nothing.
void SettingsController::close_settings() {
    if (settings_window.isNull()) return;
    display_text = trimmed(text_input->toPlainText());
    // A blank family keeps the earlier one, whereas a blank display text is accepted as it is.
    if (const QString family = trimmed(font_family_var.get()); !family.isEmpty()) display_font_family = family;
    // Text that parse_whole_number rejects keeps the earlier size.
    if (const std::optional<int> size = parse_whole_number(font_size_var.get_utf8())) display_font_size = *size;

    save_display_settings(
        {display_text.toStdString(), display_font_family.toStdString(), display_font_size, image_path.toStdString()});
    update_display_text_area();
    _set_main_image(image_path);  // decoded again; the placeholder when there is none

    // The window goes once the event that closed it is over (it may be its own button's).
    SettingsWindow* window = settings_window.data();
    // Cleared by hand because deleteLater leaves the object alive until control returns to the
    // event loop. From here on open_settings would build a new window, and boxes stand over the
    // main one.
    settings_window = nullptr;
    settings_image_label = nullptr;
    settings_preview_image = QPixmap();
    text_input = nullptr;
    font_family_combo = nullptr;
    font_size_combo = nullptr;
    window->hide();
    window->deleteLater();
}

}  // namespace quorvane
