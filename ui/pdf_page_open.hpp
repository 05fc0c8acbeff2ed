// Opening a PDF at a page: which default viewers take a page, and the program and arguments for each.
#pragma once

#include <optional>

#include <QString>
#include <QStringList>

namespace quorvane {

// A program and its arguments, started without a shell.
struct ProgramCall {
    QString program;
    QStringList arguments;
    bool operator==(const ProgramCall&) const = default;
};

// The words of a desktop entry's Exec value as the desktop entry rules split them: at blanks,
// double-quoted words unquoted (with \" \` \$ \\ inside), field codes (%f, %U...) dropped, %%
// as %. Nothing for a value that cannot be split (an open quote).
std::optional<QStringList> split_exec_value(const QString& exec);

// The Exec value of the desktop entry `entry` (the text of a .desktop file): the first Exec key
// of its [Desktop Entry] group; empty when there is none.
QString desktop_entry_exec(const QString& entry);

// The call that opens `file` (an absolute path) at page `page` (from 1) with the viewer whose
// desktop entry runs `exec`, when that viewer is one that takes a page: evince (--page-index),
// okular (-p), qpdfview (file#page), zathura (-P), mupdf (file page) or Firefox (a file URL
// with #page=). The program is the entry's own (its path kept), with the options the entry gives
// before its field code. Nothing for another viewer, an Exec that cannot be split, or a page
// below 1.
std::optional<ProgramCall> page_open_call(const QString& exec, const QString& file, int page);

// The page of a PDF row's location (its page number as digits); nothing for another location.
std::optional<int> pdf_page_of(const QString& location);

}  // namespace quorvane
