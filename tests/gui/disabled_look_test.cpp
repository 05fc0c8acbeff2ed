// The controls the style sheet colours, as drawn: enabled in the program's text colour, disabled
// in the theme's grey.
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTableView>
#include <functional>

#include "window_fixture.hpp"

namespace quorvane::testing_support {
namespace {

// The darkest pixel of `area` (in `widget`'s coordinates) as `widget` draws it: in a place of text
// on a light background, the colour of the text's strokes.
QColor darkest_pixel(QWidget& widget, const QRect& area) {
    // The widget paints itself into the image, so nothing is read from the screen. On a scaled
    // display the image can hold more pixels than `area`, which is why the loops take their bounds
    // from the image.
    const QImage image = widget.grab(area).toImage();
    // White is the starting value, so an empty image gives white. With the strict comparison
    // below, the first of several equally dark pixels is kept.
    QRgb darkest = qRgb(255, 255, 255);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < qGray(darkest)) darkest = image.pixel(x, y);
        }
    }
    return QColor(darkest);
}

// The largest difference in a single channel, not a sum: (10, 20, 30) against (14, 18, 60) differs
// by 4, 2 and 30, which gives 30.
int channel_distance(const QColor& a, const QColor& b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

void expect_text_colour(const QColor& drawn, const QColor& text) {
    // The tolerance is there because smoothed strokes may not reach the full text colour. A
    // distance of 24 still passes, 25 does not.
    EXPECT_LE(channel_distance(drawn, text), 24) << drawn.name().toStdString() << " for " << text.name().toStdString();
}

// Clearly lighter than the text colour, and grey rather than green.
void expect_greyed(const QColor& drawn, const QColor& text) {
    // Brightness is relative to the text colour: if the text has a grey value of 40, the drawn
    // pixel needs at least 100.
    EXPECT_GE(qGray(drawn.rgb()), qGray(text.rgb()) + 60) << drawn.name().toStdString();
    // The gap between the strongest and the weakest channel measures how colourful a pixel is.
    // (120, 125, 118) has a gap of 7 and passes as grey; (90, 130, 95) has a gap of 40 and fails.
    EXPECT_LE(
        std::max({drawn.red(), drawn.green(), drawn.blue()}) - std::min({drawn.red(), drawn.green(), drawn.blue()}), 12)
        << drawn.name().toStdString();
}

// Finds a button by its whole text, at any depth below `root`. A null result is left to the
// callers, which assert on it before they use the pointer.
QPushButton* button_named(QWidget& root, const char* text) {
    for (QPushButton* button : root.findChildren<QPushButton*>()) {
        if (button->text() == u8(text)) return button;
    }
    return nullptr;
}

class DisabledLook : public WindowTest {
protected:
    void SetUp() override {
        // The window must be opened before `root` is used. Handling the events afterwards lets the
        // layout settle, so the rectangles measured by the tests match what is drawn.
        open_window();
        root->show();
        QApplication::processEvents();
    }
    // The inside of a button, where only its text is darker than its face.
    static QRect button_text_area(const QPushButton& button) { return button.rect().adjusted(4, 4, -4, -4); }
};

TEST_F(DisabledLook, AtRestCancelIsGreyAndExportIsInTheTextColour) {
    QPushButton* cancel_button = button_named(*root, "中止");
    QPushButton* export_button = button_named(*root, "CSV出力");
    ASSERT_NE(cancel_button, nullptr);
    ASSERT_NE(export_button, nullptr);
    // This test sets neither state itself: it relies on how the window starts, with no search
    // running.
    ASSERT_FALSE(cancel_button->isEnabled());
    ASSERT_TRUE(export_button->isEnabled());
    const QColor cancel = darkest_pixel(*cancel_button, button_text_area(*cancel_button));
    const QColor export_text = darkest_pixel(*export_button, button_text_area(*export_button));
    expect_text_colour(export_text, app->FG_TEXT);
    expect_greyed(cancel, app->FG_TEXT);
    // Compares the two buttons with each other as well, because each check above allows some
    // distance from the nominal text colour.
    EXPECT_GE(qGray(cancel.rgb()), qGray(export_text.rgb()) + 60);
}

// One control the style sheet colours, and the part of it where its text is drawn.
struct ControlCase {
    const char* name;
    // Finds the control and, where needed, prepares it. It may return null, which the test reports
    // as a failure.
    std::function<QWidget*(QWidget& window, FileSearchApp& app)> control;
    // Receives the control, but the rectangle it returns must be in the coordinates of the widget
    // that draws the text.
    std::function<QRect(QWidget&)> text_area;
    // The widget that draws the text, when not the control itself.
    std::function<QWidget*(QWidget&)> drawn = nullptr;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages in
// place of the raw bytes of the struct.
void PrintTo(const ControlCase& c, std::ostream* out) { *out << c.name; }

class DisabledControls : public DisabledLook, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(DisabledControls, AreGreyAndTurnBackToTheTextColour) {
    QWidget* control = GetParam().control(*root, *app);
    ASSERT_NE(control, nullptr);
    QWidget& drawn = GetParam().drawn ? *GetParam().drawn(*control) : *control;
    // Measured once before the loop, so the three states are compared at the same place.
    const QRect area = GetParam().text_area(*control);
    // The second enabled pass shows that the grey does not stick once the control has been
    // disabled.
    for (const bool enabled : {true, false, true}) {
        control->setEnabled(enabled);
        const QColor darkest = darkest_pixel(drawn, area);
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        if (enabled) {
            expect_text_colour(darkest, app->FG_TEXT);
        } else {
            expect_greyed(darkest, app->FG_TEXT);
        }
    }
}

// A free function taking QWidget&, so that it can serve directly as a `text_area`. A widget of 100
// by 30 gives a rectangle of 92 by 22.
QRect inner_rect(QWidget& widget) { return widget.rect().adjusted(4, 4, -4, -4); }

// The caption of a group box, without its frame.
QRect group_title(QWidget& widget) {
    auto& group = static_cast<QGroupBox&>(widget);
    QStyleOptionGroupBox option;
    // QGroupBox's own way of filling this option is protected, so it is done by hand. The style
    // needs the title and the listed sub-controls to work out where the label goes.
    option.initFrom(&group);
    option.text = group.title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    return group.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &group);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DisabledControls,
    ::testing::Values(
        ControlCase{"search_button",
                    [](QWidget& window, FileSearchApp&) -> QWidget* { return button_named(window, "検索開始"); },
                    inner_rect},
        ControlCase{"cancel_button",
                    [](QWidget& window, FileSearchApp&) -> QWidget* { return button_named(window, "中止"); },
                    inner_rect},
        ControlCase{"label",
                    [](QWidget& window, FileSearchApp&) -> QWidget* {
                        for (QLabel* label : window.findChildren<QLabel*>()) {
                            if (label->text() == u8("キーワード:")) return label;
                        }
                        return nullptr;
                    },
                    [](QWidget& widget) { return widget.rect(); }},
        ControlCase{"group_title",
                    [](QWidget& window, FileSearchApp&) -> QWidget* {
                        for (QGroupBox* group : window.findChildren<QGroupBox*>()) {
                            if (group->title() == u8("検索条件")) return group;
                        }
                        return nullptr;
                    },
                    group_title},
        ControlCase{"table_cell",
                    [](QWidget& window, FileSearchApp& app) -> QWidget* {
                        // An empty table has no cell to measure, so one row is sent along the path
                        // of search results: into the queue, then taken out by process_queue().
                        WindowProbe(app).queue()->push(
                            RowMessage{ResultRow{1, "報告書.txt", "行1", 1, 1, "", "/d/報告書.txt"}});
                        app.process_queue();
                        return window.findChild<QTableView*>();
                    },
                    [](QWidget& widget) {
                        auto& table = static_cast<QTableView&>(widget);
                        // visualRect() answers in viewport coordinates, hence the viewport as the
                        // drawn widget below. The inset of 2 keeps the grid lines out of the
                        // search for the darkest pixel.
                        return table.visualRect(table.model()->index(0, 1)).adjusted(2, 2, -2, -2);
                    },
                    [](QWidget& widget) -> QWidget* { return static_cast<QTableView&>(widget).viewport(); }},
        ControlCase{"table_heading",
                    [](QWidget& window, FileSearchApp&) -> QWidget* { return window.findChild<QTableView*>(); },
                    [](QWidget& widget) {
                        // Section 1 is the column used by the cell case too. Its rectangle is in
                        // the header's coordinates, so the header is what gets grabbed.
                        const QHeaderView& header = *static_cast<QTableView&>(widget).horizontalHeader();
                        return QRect(header.sectionViewportPosition(1), 0, header.sectionSize(1), header.height())
                            .adjusted(2, 2, -2, -2);
                    },
                    [](QWidget& widget) -> QWidget* { return static_cast<QTableView&>(widget).horizontalHeader(); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvane::testing_support
