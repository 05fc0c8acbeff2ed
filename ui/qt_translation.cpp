// Installing Qt's Japanese translation.
#include "ui/qt_translation.hpp"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace quorvane {

// Looks up qtbase_ja in Qt's translations folder and gives the installed translator to the caller;
// a failed load or install frees it and returns null.
std::unique_ptr<QTranslator> install_japanese_qt_translation() {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return nullptr;
    }
    if (!QCoreApplication::installTranslator(translator.get())) return nullptr;
    return translator;
}

}  // namespace quorvane
