// The versions of the outside libraries that shape what a search finds, each given by the one
// file that wraps that library (kept out of the wrappers' own headers, which many files include).
#pragma once

#include <string>

namespace quorvane {

// The version of the MuPDF library linked in, as MuPDF names it ("1.21.1"); search/pdf/mupdf_context.cpp.
std::string mupdf_version();

// The version of the libzip library loaded ("1.7.3"); search/zip/zip_archive.cpp.
std::string libzip_version();

// The version of the expat library loaded ("2.5.0"); search/xml/xml_stream.cpp.
std::string expat_version();

}  // namespace quorvane
