// FileSearchApp's result export, file opening and settings window: wired to their controls, and
// doing nothing until those features are built.
#include <QMouseEvent>

#include "app/file_search_app.hpp"

namespace quorvane {

void FileSearchApp::export_csv() {}

void FileSearchApp::on_tree_double_click(const QMouseEvent& event) { (void)event; }

void FileSearchApp::open_settings() {}

}  // namespace quorvane
