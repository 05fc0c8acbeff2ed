// Telling a password-protected Office file apart from a damaged one: Office stores such a file as
// an OLE2 compound file that holds the encrypted package, not as a ZIP archive.
#pragma once

#include <exception>
#include <string>

#include "base/read_failure.hpp"

namespace quorvane {

// True when the file at `path` is an OLE2 compound file whose directory holds a stream named
// "EncryptedPackage" (directory_lists_stream, search/ole2/directory_look): the header and the
// directory only, never more sectors than the file has; false for anything else, including a
// file that cannot be read or a damaged directory.
bool is_encrypted_office_package(const std::string& path) noexcept;

// The problem of an Office file whose reader stopped at `failure`: password_protected when the
// file is an encrypted package, else the failure's own kind with its text.
ReadProblem office_file_problem(const std::string& path, const std::exception& failure);

}  // namespace quorvane
