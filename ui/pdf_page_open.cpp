// Opening a PDF at a page with the desktop's default viewer: the desktop entry's Exec, each viewer's page argument.
#include "ui/pdf_page_open.hpp"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace quorvane {

namespace {

// A new viewer needs a value here, its program names in viewer_of and its arguments in the switch
// of page_open_call.
enum class Viewer { evince, okular, qpdfview, zathura, mupdf, firefox };

// The viewer a program is, by its file name.
std::optional<Viewer> viewer_of(const QString& program) {
    // The folder is ignored, so "/usr/bin/okular" and "okular" are the same viewer. An entry that
    // starts its viewer through another program, such as env, is not recognised.
    const QString name = QFileInfo(program).fileName();
    if (name == QLatin1String("evince")) return Viewer::evince;
    if (name == QLatin1String("okular")) return Viewer::okular;
    if (name == QLatin1String("qpdfview")) return Viewer::qpdfview;
    if (name == QLatin1String("zathura")) return Viewer::zathura;
    if (name == QLatin1String("mupdf") || name == QLatin1String("mupdf-gl") || name == QLatin1String("mupdf-x11"))
        return Viewer::mupdf;
    if (name == QLatin1String("firefox") || name == QLatin1String("firefox-esr")) return Viewer::firefox;
    return std::nullopt;
}

}  // namespace

// A single pass with two flags: `quoted` while inside double quotes, where blanks and % are
// ordinary characters, and `in_word` once a word has begun, even if nothing has been added to it
// yet.
std::optional<QStringList> split_exec_value(const QString& exec) {
    QStringList words;
    QString word;
    bool in_word = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                // The character after a backslash is taken as it is, so a quote written \" does
                // not end the quoted part.
                word += exec[++i];
            } else {
                word += c;
            }
            continue;
        }
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (in_word) words << word;
            word.clear();
            in_word = false;
            continue;
        }
        in_word = true;
        if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char('%') && i + 1 < exec.size()) {
            const QChar code = exec[++i];
            // Both characters are consumed: "--file=%f" leaves "--file=", and "100%%" becomes
            // "100%". A lone % at the very end is kept as text.
            if (code == QLatin1Char('%')) word += code;
            // Any other field code stands for what the launcher fills in: dropped here.
        } else {
            word += c;
        }
    }
    if (quoted) return std::nullopt;
    if (in_word && !word.isEmpty()) words << word;
    // A word made of just a field code, or of "", ends up empty; removing it makes "okular %U" the
    // single word "okular".
    words.removeAll(QString());
    return words;
}

QString desktop_entry_exec(const QString& entry) {
    bool in_main_group = false;
    for (const QString& raw_line : entry.split(QLatin1Char('\n'))) {
        const QString line = raw_line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Any other group header clears the flag, so the Exec lines of action groups are
            // passed over.
            in_main_group = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!in_main_group) continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // The whole key is compared, so "TryExec" and a commented "#Exec" do not count.
        if (equals < 0 || line.left(equals).trimmed() != QLatin1String("Exec")) continue;
        // Only the first "=" separates key from value; later ones, as in "env A=b viewer", stay in
        // the value.
        return line.mid(equals + 1).trimmed();
    }
    return {};
}

std::optional<ProgramCall> page_open_call(const QString& exec, const QString& file, int page) {
    if (page < 1) return std::nullopt;
    const std::optional<QStringList> words = split_exec_value(exec);
    // An Exec of field codes alone splits into no words, and front() needs at least one.
    if (!words || words->isEmpty()) return std::nullopt;
    const std::optional<Viewer> viewer = viewer_of(words->front());
    if (!viewer) return std::nullopt;
    // The entry's own options come first; each case then appends the page and file in the order
    // its viewer expects.
    ProgramCall call{words->front(), words->mid(1)};
    const QString number = QString::number(page);
    switch (*viewer) {
        case Viewer::evince:
            call.arguments << QStringLiteral("--page-index=%1").arg(number) << file;
            break;
        case Viewer::okular:
            call.arguments << QStringLiteral("-p") << number << file;
            break;
        case Viewer::qpdfview:
            // One argument, not two: "/a/b.pdf" at page 3 becomes "/a/b.pdf#3".
            call.arguments << file + QLatin1Char('#') + number;
            break;
        case Viewer::zathura:
            call.arguments << QStringLiteral("-P") << number << file;
            break;
        case Viewer::mupdf:
            call.arguments << file << number;
            break;
        case Viewer::firefox: {
            QUrl url = QUrl::fromLocalFile(file);
            url.setFragment(QStringLiteral("page=") + number);
            call.arguments << QString::fromLatin1(url.toEncoded());
            break;
        }
    }
    return call;
}

std::optional<int> pdf_page_of(const QString& location) {
    // Nine digits at most keep the number below the limit of a 32-bit int, so toInt cannot
    // overflow.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    if (!digits.match(location).hasMatch()) return std::nullopt;
    const int page = location.toInt();
    // "0" and "000" pass the pattern but name no page; "007" is page 7.
    if (page < 1) return std::nullopt;
    return page;
}

}  // namespace quorvane
