// Where the window finds its run-time files (the icon): beside the executable in the build
// folder, in the installed data folder (bin/../share/quorvane) once installed.
#pragma once

#include <QString>

namespace quorvane {

// The installed data folder as seen from the installed executable's folder ("../share/quorvane"),
// as the build's install folders make it.
QString installed_resource_folder();

// The path of `relative_path` in the first of these folders that holds it: `program_folder`,
// then `program_folder` joined with installed_resource_folder(). When neither holds it, the path
// beside the program (where the build folder keeps it). Looks only; creates nothing.
QString find_resource(const QString& program_folder, const QString& relative_path);

}  // namespace quorvane
