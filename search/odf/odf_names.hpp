// The namespaces by which the OpenDocument readers tell the elements of a package's parts apart.
#pragma once

#include <string_view>

namespace quorvane::odf {

inline constexpr std::string_view OFFICE = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
inline constexpr std::string_view TEXT = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
inline constexpr std::string_view TABLE = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
inline constexpr std::string_view DRAW = "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0";
inline constexpr std::string_view PRESENTATION = "urn:oasis:names:tc:opendocument:xmlns:presentation:1.0";
inline constexpr std::string_view MANIFEST = "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0";
// Where LibreOffice and OpenOffice.org put what the standard lacked: presentation comments
// ("officeooo:annotation"), content controls ("loext:content-control"), form field marks.
inline constexpr std::string_view OFFICEOOO = "http://openoffice.org/2009/office";
inline constexpr std::string_view LOEXT = "urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0";
inline constexpr std::string_view FIELD = "urn:openoffice:names:experimental:ooo-ms-interop:xmlns:field:1.0";

// True for a comment element: "office:annotation", or "officeooo:annotation" in presentations.
inline bool is_annotation(std::string_view uri, std::string_view local) {
    return local == "annotation" && (uri == OFFICE || uri == OFFICEOOO);
}

}  // namespace quorvane::odf
