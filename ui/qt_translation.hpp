// Qt's own texts (dialog buttons, file dialogs, image reader errors) in Japanese.
#pragma once

#include <memory>

#include <QTranslator>

namespace quorvane {

// Loads Qt's Japanese translation ("qtbase_ja" from Qt's translations folder) and installs it in
// the running application. Returns the translator, which must live as long as it is installed,
// or nothing when the translation is not installed (Qt's texts then stay English).
std::unique_ptr<QTranslator> install_japanese_qt_translation();

}  // namespace quorvane
