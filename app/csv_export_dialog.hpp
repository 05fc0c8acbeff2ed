// The CSV exports' dialog and boxes, shared by the result table's two exports and the failures list's.
#pragma once

#include <functional>
#include <string>

class QWidget;

namespace quorvane {

class Platform;

// Asks for a CSV file over `parent` and has `write` write it there (`write` throws on failure),
// with the export's boxes: an error box (and a diagnostic) for a failure, else the completion box.
// Nothing happens when the dialog is cancelled. Throws nothing itself.
void export_to_chosen_csv(Platform& platform, QWidget* parent, const std::function<void(const std::string&)>& write);

}  // namespace quorvane
