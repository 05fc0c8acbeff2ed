// The display panel as drawn in a shown window: where the text cell's lines break and how they
// are centred, and the colours of a picture of any PNG format once scaled into its cell.
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QImageReader>
#include <cmath>
#include <cstdlib>

#include "ui/wrapping_label.hpp"
#include "window_fixture.hpp"

namespace quorvane::testing_support {
namespace {

constexpr int WRAP_WIDTH = 360;

// Lets the window lay itself out and draw.
void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// The columns [first, last] of the pixels darker than `limit` in each band of such rows
// (one band per drawn line), top to bottom.
std::vector<std::pair<int, int>> ink_per_line(const QImage& image, int limit) {
    std::vector<std::pair<int, int>> bands;
    bool in_band = false;
    for (int y = 0; y < image.height(); ++y) {
        int first = -1;
        int last = -1;
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < limit) {
                if (first < 0) first = x;
                last = x;
            }
        }
        if (first < 0) {
            in_band = false;
            continue;
        }
        if (!in_band) bands.emplace_back(first, last);
        bands.back() = {std::min(bands.back().first, first), std::max(bands.back().second, last)};
        in_band = true;
    }
    return bands;
}

struct WrapCase {
    const char* name;
    const char* text;
    bool set_after_show;  // else read from the settings file at start-up
    int window_width;     // 0: the window's own size
};

void PrintTo(const WrapCase& c, std::ostream* out) { *out << c.name; }

class DisplayTextWrapping : public WindowTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(DisplayTextWrapping, LinesBreakAtTheWrapWidthAndAreCentred) {
    const WrapCase& c = GetParam();
    const std::string config = R"({"display_font_family":"Noto Sans CJK JP","display_font_size":10,"display_text":")" +
                               std::string(c.set_after_show ? "短い" : c.text) + "\"}";
    appdata.put("config.json", config);
    open_window();
    root->show();
    settle();
    if (c.set_after_show) {
        // Typed into the settings window, whose closing shows it.
        button("設定").click();
        settings().text_input()->setPlainText(u8(c.text));
        settings().close_button()->click();
    }
    if (c.window_width > 0) root->resize(c.window_width, root->height());
    settle();

    WrappingLabel& label = display_text_cell();
    ASSERT_EQ(QFontInfo(label.font()).family(), u8("Noto Sans CJK JP"));
    const QString text = u8(c.text);
    const QFontMetricsF metrics(label.font());
    const QStringList lines = label.drawn_lines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.join(QString()), text);
    const qreal one_line = metrics.horizontalAdvance(text);
    if (one_line <= WRAP_WIDTH) {
        EXPECT_EQ(lines, QStringList{text});
        EXPECT_GE(label.contentsRect().width(), std::ceil(one_line));
    } else {
        ASSERT_GE(lines.size(), 2);
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            // Full up to the wrap width: one more character would not have fitted.
            const QString line = lines[i];
            EXPECT_LE(metrics.horizontalAdvance(line), WRAP_WIDTH) << i;
            EXPECT_GT(metrics.horizontalAdvance(line + lines[i + 1].front()), WRAP_WIDTH) << i;
        }
        EXPECT_GE(label.contentsRect().width(), std::ceil(metrics.horizontalAdvance(lines.front())));
    }

    // Every line is centred in the cell, whatever its width.
    const QImage drawn = label.grab().toImage();
    const std::vector<std::pair<int, int>> ink = ink_per_line(drawn, 128);
    ASSERT_EQ(ink.size(), static_cast<std::size_t>(lines.size()));
    for (const auto& [first, last] : ink) {
        EXPECT_NEAR(first, drawn.width() - 1 - last, 3) << first << ".." << last << " of " << drawn.width();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayTextWrapping,
    ::testing::Values(
        WrapCase{"one_line_from_the_settings", "本日は定例会議です。資料は共有にあります", false, 0},
        WrapCase{"one_line_set_later", "本日は定例会議です。資料は共有にあります", true, 0},
        WrapCase{"long_from_the_settings", "本日は定例会議です資料は共有フォルダにあります会議室は三階の大会議室です",
                 false, 0},
        WrapCase{"long_set_later", "本日は定例会議です資料は共有フォルダにあります会議室は三階の大会議室です", true, 0},
        WrapCase{"long_in_a_wide_window", "本日は定例会議です資料は共有フォルダにあります会議室は三階の大会議室です",
                 false, 1800}),
    [](const auto& info) { return std::string(info.param.name); });

// A picture of one colour in one of the formats a PNG file can hold.
struct PictureCase {
    const char* name;
    QImage::Format format;
    QRgb colour;  // as 8-bit red, green, blue and alpha
};

void PrintTo(const PictureCase& c, std::ostream* out) { *out << c.name; }

// A `size` picture of `c.colour` in `c.format` (16-bit channels get the 8-bit values times 257).
QImage uniform_picture(const PictureCase& c, QSize size) {
    QImage image(size, c.format);
    switch (c.format) {
        case QImage::Format_Mono:
            // The colour is the second of the palette's two entries, neither black nor white.
            image.setColorTable({qRgb(255, 255, 255), c.colour});
            image.fill(1);
            break;
        case QImage::Format_Indexed8:
            image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0), c.colour});
            image.fill(2);
            break;
        default:
            image.fill(QColor::fromRgba(c.colour));
    }
    return image;
}

class DisplayPictureColours : public WindowTest, public ::testing::WithParamInterface<PictureCase> {
protected:
    QString saved(const QImage& image, const char* name) const {
        const QString path = QString::fromStdString(appdata.root() + "/" + name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
};

// Every pixel of `picture`, alpha undone, is `colour` within rounding.
void expect_uniform(const QPixmap& picture, QRgb colour, QSize size) {
    ASSERT_EQ(picture.size(), size);
    const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    int wrong = 0;
    QRgb first_wrong = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            const bool close =
                std::abs(qRed(pixel) - qRed(colour)) <= 3 && std::abs(qGreen(pixel) - qGreen(colour)) <= 3 &&
                std::abs(qBlue(pixel) - qBlue(colour)) <= 3 && std::abs(qAlpha(pixel) - qAlpha(colour)) <= 3;
            if (!close && wrong++ == 0) first_wrong = pixel;
        }
    }
    EXPECT_EQ(wrong, 0) << "e.g. #" << std::hex << first_wrong << " for #" << colour;
}

TEST_P(DisplayPictureColours, KeepTheirColourWhenScaledOrNot) {
    const PictureCase& c = GetParam();
    const QString tall = saved(uniform_picture(c, {400, 800}), "tall.png");
    const QString small = saved(uniform_picture(c, {100, 50}), "small.png");
    // The file holds the format under test, not a conversion of it.
    ASSERT_EQ(QImageReader(tall).imageFormat(), c.format);
    ASSERT_EQ(QImageReader(small).imageFormat(), c.format);

    open_window();
    root->show();
    button("設定").click();
    platform.open_file_answers = {tall, small};
    settings().select_image_button()->click();
    expect_uniform(probe().main_picture(), c.colour, {90, 180});
    expect_uniform(probe().settings_picture(), c.colour, {90, 180});
    settings().select_image_button()->click();
    expect_uniform(probe().main_picture(), c.colour, {100, 50});
    expect_uniform(probe().settings_picture(), c.colour, {100, 50});
    EXPECT_TRUE(platform.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, DisplayPictureColours,
                         ::testing::Values(PictureCase{"one_bit_palette", QImage::Format_Mono, qRgb(255, 0, 0)},
                                           PictureCase{"eight_bit_palette", QImage::Format_Indexed8, qRgb(30, 160, 90)},
                                           PictureCase{"grey_8_bit", QImage::Format_Grayscale8, qRgb(120, 120, 120)},
                                           PictureCase{"grey_16_bit", QImage::Format_Grayscale16, qRgb(120, 120, 120)},
                                           PictureCase{"rgb_16_bit", QImage::Format_RGBX64, qRgb(51, 153, 204)},
                                           PictureCase{"rgba_16_bit", QImage::Format_RGBA64, qRgba(51, 153, 204, 170)},
                                           PictureCase{"rgb_with_alpha", QImage::Format_ARGB32,
                                                       qRgba(200, 40, 60, 128)}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvane::testing_support
