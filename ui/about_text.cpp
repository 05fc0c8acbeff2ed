// The about box's text, from the versions the engine reports and Qt's own.
#include "ui/about_text.hpp"

#include <QtGlobal>
#include <string>
#include <vector>

#include "search/versions.hpp"
#include "ui/qt_text.hpp"

namespace quorvane {

QString about_text() {
    std::vector<ComponentVersion> libraries = engine_library_versions();
    libraries.push_back({"Qt", qVersion()});
    const std::string text = "Quorvane " + std::string(program_version()) + "\n\n" + version_lines(libraries) +
                             "\n"
                             "ライセンス: GNU Affero General Public License バージョン 3 以降 (AGPL-3.0-or-later)\n"
                             "このプログラムは無保証です。ライセンスの全文は LICENSE (インストール先では "
                             "share/doc/quorvane/LICENSE) にあります。";
    return utf8(text);
}

}  // namespace quorvane
