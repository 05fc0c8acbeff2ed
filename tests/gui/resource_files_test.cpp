// The window's run-time files: found beside the executable (the build folder) or in the installed
// data folder (bin/../share/quorvane), beside the executable first.
#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/store_temp_dir.hpp"
#include "ui/resource_files.hpp"

namespace quorvane {
namespace {

// Checks which path find_resource gives for a file that lies beside the program, in the installed
// data folder, in both or in neither. Each case builds its own folder tree, so no file is left
// over from the case before.
TEST(ResourceFiles, FoundBesideTheProgramThenInTheInstalledDataFolder) {
    EXPECT_EQ(installed_resource_folder(), QStringLiteral("../share/quorvane"));
    struct Case {
        const char* layout;
        bool beside;
        bool installed;
        const char* expected;  // under the temporary folder
    };
    // All four combinations of the two flags; with neither file present, the path beside the
    // program is still returned.
    const Case cases[] = {
        {"build folder", true, false, "bin/icon.ico"},
        {"installed", false, true, "share/quorvane/icon.ico"},
        {"both: the build folder's first", true, true, "bin/icon.ico"},
        {"neither: beside the program, as before", false, false, "bin/icon.ico"},
    };
    for (const Case& c : cases) {
        const testing_support::TempAppdata dir;
        const std::filesystem::path root = dir.root();
        // Both folders exist in every case, so only the file itself decides.
        std::filesystem::create_directories(root / "bin");
        std::filesystem::create_directories(root / "share" / "quorvane");
        if (c.beside) std::ofstream(root / "bin" / "icon.ico") << "x";
        if (c.installed) std::ofstream(root / "share" / "quorvane" / "icon.ico") << "x";
        const QString program_folder = QString::fromStdString((root / "bin").string());
        // The expected installed path has no "bin/.." in it, so the result must come back with
        // that step resolved.
        EXPECT_EQ(find_resource(program_folder, QStringLiteral("icon.ico")),
                  QString::fromStdString((root / c.expected).string()))
            << c.layout;
    }
}

}  // namespace
}  // namespace quorvane
