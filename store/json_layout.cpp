// The settings and history files' JSON writer.
#include "store/json_layout.hpp"

#include "base/unicode_text.hpp"

namespace quorvane {

namespace {

// Turns a JSON value into indented text by walking it recursively and appending to one output
// string. Objects and arrays write their own brackets, commas and line ends and go one level
// deeper for what they hold; keys and string values share one escaping routine, and the remaining
// scalars are left to nlohmann.
void append_text(std::string& out, std::string_view raw) {
    static constexpr char HEX[] = "0123456789abcdef";
    // Repairing the text first lets the loop work byte by byte: in valid UTF-8 every byte of a
    // multi-byte character is 0x80 or above, so none can be mistaken for a quote, backslash or
    // control.
    const std::string text = is_valid_utf8(raw) ? std::string(raw) : replace_invalid_utf8(raw);
    out += '"';
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += "\\u00";
                    out += HEX[(static_cast<unsigned char>(c) >> 4) & 0xF];
                    out += HEX[static_cast<unsigned char>(c) & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void append_indent(std::string& out, int depth) { out.append(static_cast<std::size_t>(depth) * 2, ' '); }

// Recursive on purpose: documents are read with a nesting limit (json_file.cpp), and the
// program itself only writes shallow ones.
void append_value(std::string& out, const nlohmann::ordered_json& value, int depth, std::string_view line_end) {
    switch (value.type()) {
        case nlohmann::json::value_t::object: {
            // Returning here keeps an empty object on one line; the code below would put a line
            // end between the brackets.
            if (value.empty()) {
                out += "{}";
                return;
            }
            out += '{';
            bool first = true;
            for (const auto& [key, member] : value.items()) {
                if (!first) out += ',';
                first = false;
                out += line_end;
                append_indent(out, depth + 1);
                append_text(out, key);
                out += ": ";
                append_value(out, member, depth + 1, line_end);
            }
            out += line_end;
            // Members sit at `depth + 1` and the closing bracket at `depth`, under the line that
            // opened it. With "\n", {"a":[1]} has "a" after two spaces, 1 after four, "]" after
            // two and "}" after none.
            append_indent(out, depth);
            out += '}';
            return;
        }
        case nlohmann::json::value_t::array: {
            if (value.empty()) {
                out += "[]";
                return;
            }
            out += '[';
            bool first = true;
            for (const auto& element : value) {
                if (!first) out += ',';
                first = false;
                out += line_end;
                append_indent(out, depth + 1);
                append_value(out, element, depth + 1, line_end);
            }
            out += line_end;
            append_indent(out, depth);
            out += ']';
            return;
        }
        // Strings must not fall to the default case: dump() throws on invalid UTF-8, while
        // append_text replaces it.
        case nlohmann::json::value_t::string:
            append_text(out, value.get_ref<const std::string&>());
            return;
        default:
            // Numbers, true, false and null: nlohmann writes integers in decimal and other
            // numbers in their shortest round-trip form.
            out += value.dump();
            return;
    }
}

}  // namespace

std::string format_json(const nlohmann::ordered_json& value, std::string_view line_end) {
    std::string out;
    append_value(out, value, 0, line_end);
    return out;
}

}  // namespace quorvane
