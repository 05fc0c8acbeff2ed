// The look-up of the window's run-time files beside the executable, then in the installed data folder.
#include "ui/resource_files.hpp"

#include <QDir>
#include <QFileInfo>

#ifndef QUORVANE_INSTALLED_RESOURCE_FOLDER
#define QUORVANE_INSTALLED_RESOURCE_FOLDER "../share/quorvane"
#endif

namespace quorvane {

QString installed_resource_folder() { return QStringLiteral(QUORVANE_INSTALLED_RESOURCE_FOLDER); }

QString find_resource(const QString& program_folder, const QString& relative_path) {
    const QDir program(program_folder);
    const QString beside = program.filePath(relative_path);
    if (QFileInfo::exists(beside)) return beside;
    const QString installed = QDir::cleanPath(program.filePath(installed_resource_folder() + "/" + relative_path));
    if (QFileInfo::exists(installed)) return installed;
    return beside;
}

}  // namespace quorvane
