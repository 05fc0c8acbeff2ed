// File URLs made from raw path bytes.
#include "ui/file_url.hpp"

#include <QByteArray>

namespace quorvane {

namespace {

// Plain ASCII ranges, independent of the locale; bytes from 0x80 up always fail.
bool is_unreserved(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

}  // namespace

QUrl file_url_from_raw_path(std::string_view raw_path) {
    if (raw_path.empty() || raw_path.front() != '/') return {};
    QByteArray encoded("file://");
    encoded.reserve(encoded.size() + static_cast<qsizetype>(raw_path.size()) * 3);
    constexpr char HEX[] = "0123456789ABCDEF";
    for (const char c : raw_path) {
        // Unsigned, so that 0xE3 gives the digits 14 and 3, "%E3", and not a negative index.
        const auto byte = static_cast<unsigned char>(c);
        if (is_unreserved(byte) || byte == '/') {
            encoded += c;
        } else {
            encoded += '%';
            encoded += HEX[byte >> 4];
            encoded += HEX[byte & 0x0F];
        }
    }
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

}  // namespace quorvane
