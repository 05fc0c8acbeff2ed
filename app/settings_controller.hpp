// The settings controller: the settings window (display text, font, picture, formats, cache) and
// the main window's display panel (the text cell and the picture cell) that shows its choices.
#pragma once

#include <string>

#include <QFont>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include "app/panel_interfaces.hpp"
#include "search/file_formats.hpp"
#include "store/settings.hpp"
#include "ui/settings_window.hpp"
#include "ui/text_var.hpp"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace quorvane {

class Platform;
class WindowProbe;
class WrappingLabel;

// Holds the display settings, the formats and the cache choice as read at start-up (`settings`)
// and changed since, storing each change at once. Its cells and button are built into frames of
// `root`, which must outlive it; the settings window stands over `root`. Every box and dialog
// goes through `platform`.
class SettingsController final : public QObject, public ReadingChoices {
    Q_OBJECT
    // The window tests' view of the display settings and the settings window (probe/window_probe.hpp).
    friend class WindowProbe;

public:
    SettingsController(QWidget& root, Platform& platform, const StartupSettings& settings);
    SettingsController(const SettingsController&) = delete;
    SettingsController& operator=(const SettingsController&) = delete;

    // The display panel's text cell and picture cell, and the button 設定 that opens the settings
    // window; each made into `parent` and returned for its layout to place.
    QWidget* create_text_cell(QWidget* parent);
    QWidget* create_picture_cell(QWidget* parent);
    QPushButton* create_settings_button(QWidget* parent);
    // Fills the display panel's cells from the settings (once they exist).
    void show_display_panel();

    // ReadingChoices.
    const FormatSet& formats() const override { return formats_; }
    bool cache_enabled() const override { return cache_enabled_; }

    // The settings window: opened (or brought to the front), the picture chosen, closed (its
    // choices stored and shown in the display panel).
    void open_settings();
    void close_settings();
    void select_image();
    // The box "Quorvane について" over the settings window: versions and licence (about_text).
    void show_about();
    // The text cell drawn anew with the display text and font.
    void update_display_text_area();

    // A format's check box in the settings window changed: `extension` is its name without the
    // dot. The formats hold for the next run and are stored at once; the last one left checked
    // stays (its box cannot be unchecked).
    void set_format(const std::string& extension, bool on);
    // The extraction cache's check box: stored in config.json at once.
    void set_cache_enabled(bool on);
    // Empties the extraction cache on a thread of its own (a large one takes a while), then
    // shows its new size in the settings window if it is open.
    void clear_extraction_cache();

private:
    // Show the picture at `path` in the main window's picture cell, or in the settings window's
    // (nothing while it is closed).
    void _set_main_image(const QString& path);
    void _set_settings_image(const QString& path);
    // Shows the picture at `path` in `cell`, holding it in `picture`; the placeholder for an
    // empty or vanished path; an error box (over `box_parent`) when it cannot be decoded.
    void show_picture(QLabel& cell, QPixmap& picture, const QString& path, QWidget* box_parent);
    // The window the settings' boxes and dialogs stand over: the settings window while it is
    // open, else the main window.
    QWidget* settings_box_parent() const;

    // Its widgets belong to `root` or to the settings window (Qt's parent ownership): the
    // pointers only name them.
    QWidget* root_;
    Platform& platform_;
    QString image_path;
    QString display_text;
    QString display_font_family;
    int display_font_size = DEFAULT_DISPLAY_FONT_SIZE;
    QLabel* main_image_label = nullptr;
    QPixmap main_preview_image;
    WrappingLabel* text_display_label = nullptr;
    QFont display_font;
    // Whether documents' text is kept in the extraction cache (config.json "cache").
    bool cache_enabled_ = true;
    // The formats a run collects: the stored choice, or the default one.
    FormatSet formats_;
    QPointer<SettingsWindow> settings_window;
    QPointer<QLabel> settings_image_label;
    QPixmap settings_preview_image;
    QPointer<QPlainTextEdit> text_input;
    TextVar font_family_var;
    TextVar font_size_var;
    QPointer<QComboBox> font_family_combo;
    QPointer<QComboBox> font_size_combo;
};

}  // namespace quorvane
