// Hand-written test PDFs: objects numbered in order, a classic cross-reference table.
#include "tests/support/pdf_test_support.hpp"

#include <gtest/gtest.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstdio>

namespace quorvane::testing {

namespace {

// Collects numbered objects and writes them out with their cross-reference table.
class PdfObjects {
public:
    // Reserves the next object number.
    int reserve() {
        // The empty slot holds the number, so other objects can refer to this one before its body
        // is known. set() must fill it before file() runs, or the object is written with nothing
        // in it.
        bodies_.emplace_back();
        // The size after the append is the number, so the first object is 1 and number n lives at
        // index n - 1. Number 0 is left for the head of the free list.
        return static_cast<int>(bodies_.size());
    }
    // A number that was never reserved makes at() throw. That includes 0, since -1 turns into a
    // huge index.
    void set(int number, std::string body) { bodies_.at(static_cast<std::size_t>(number - 1)) = std::move(body); }
    int add(std::string body) {
        const int number = reserve();
        set(number, std::move(body));
        return number;
    }

    std::string file(int root) const {
        std::string out = "%PDF-1.7\n";
        std::vector<std::size_t> offsets;
        for (std::size_t i = 0; i < bodies_.size(); ++i) {
            // Taken before the object is appended, so it points at the first digit of "1 0 obj".
            // The header is 9 bytes long, which puts object 1 at offset 9.
            offsets.push_back(out.size());
            out += std::to_string(i + 1) + " 0 obj\n" + bodies_[i] + "\nendobj\n";
        }
        const std::size_t xref = out.size();
        // The table has one entry more than there are objects, because entry 0 heads the free
        // list: four objects give "0 5".
        out += "xref\n0 " + std::to_string(bodies_.size() + 1) + "\n0000000000 65535 f \n";
        for (const std::size_t offset : offsets) {
            char entry[32];
            // Each entry must be exactly 20 bytes, since readers find an entry by multiplying its
            // number: 10 digits, space, 5 digits, space, "n", space, newline.
            std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
            out += entry;
        }
        out += "trailer\n<< /Size " + std::to_string(bodies_.size() + 1) + " /Root " + ref(root) + " >>\n";
        out += "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
        return out;
    }

    static std::string ref(int number) { return std::to_string(number) + " 0 R"; }

private:
    std::vector<std::string> bodies_;
};

// /Length counts only the data. The line breaks after "stream" and before "endstream" are outside
// it.
std::string stream_object(const std::string& dictionary_entries, const std::string& data) {
    return "<< " + dictionary_entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

bool is_ascii(const std::string& text) {
    // The cast matters where char is signed: there a byte such as 0xE3 is negative and would pass
    // as ASCII.
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// A PDF literal string: (text) with the delimiters and the backslash escaped.
std::string literal_string(const std::string& text) {
    std::string out = "(";
    for (const char c : text) {
        if (c == '(' || c == ')' || c == '\\') out += '\\';
        out += c;
    }
    return out + ")";
}

// The UTF-16BE code units of UTF-8 text, as hex digits (no byte-order mark).
std::string utf16be_hex(const std::string& text) {
    std::string hex;
    auto put_unit = [&hex](unsigned unit) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%04X", unit);
        hex += digits;
    };
    // No step in the loop header, as each character moves i on by its own length of 1 to 4 bytes.
    // The text must be well-formed UTF-8.
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        // The mask strips the length marker from the lead byte, then each following byte adds six
        // bits. E3 81 82 gives 3, then 0xC1, then 0x3042.
        unsigned code = length == 1 ? byte : length == 2 ? byte & 0x1F : length == 3 ? byte & 0x0F : byte & 0x07;
        for (int k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += static_cast<std::size_t>(length);
        // Codes above 0xFFFF need a surrogate pair. U+20BB7 leaves 0x10BB7, whose upper bits 0x42
        // give D842 and whose lower ten bits 0x3B7 give DFB7.
        if (code >= 0x10000) {
            put_unit(0xD800 + ((code - 0x10000) >> 10));
            put_unit(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            put_unit(code);
        }
    }
    return hex;
}

// A PDF text string (as in /Contents): literal when ASCII, else UTF-16BE with a byte-order mark.
std::string text_string(const std::string& text) {
    return is_ascii(text) ? literal_string(text) : "<FEFF" + utf16be_hex(text) + ">";
}

// Content stream operators that show one line of text with its left end at (x, y).
std::string show_line(const std::string& line, int x, int y) {
    // One non-ASCII character sends the whole line to /F2, its ASCII part included. Both names
    // must exist in the resources of the page or form that draws the line.
    const std::string font = is_ascii(line) ? "/F1" : "/F2";
    // No byte-order mark here, unlike in text_string: these are character codes for the font's
    // CMap, and FEFF would count as one more character to show.
    const std::string shown = is_ascii(line) ? literal_string(line) : "<" + utf16be_hex(line) + ">";
    // Every line has its own BT and ET, which reset the text position, so Td takes x and y as
    // absolute and not relative to the line before.
    return "BT " + font + " 12 Tf " + std::to_string(x) + " " + std::to_string(y) + " Td " + shown + " Tj ET\n";
}

// The lines drawn from the top of a 300 x 300 page down, 16 points apart.
std::string show_lines(const std::vector<std::string>& lines) {
    std::string operators;
    int baseline = 270;
    for (const std::string& line : lines) {
        operators += show_line(line, 20, baseline);
        // Baselines run 270, 254, 238 and so on. The 17th line sits at 14 and an 18th at -2, below
        // the page, as nothing limits the number of lines.
        baseline -= 16;
    }
    return operators;
}

constexpr const char* LATIN_FONT = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

// Horizontal Japanese text given as UTF-16 codes, mapped to Adobe-Japan1 glyphs by MuPDF's
// built-in CMap.
constexpr const char* JAPANESE_FONT =
    "<< /Type /Font /Subtype /Type0 /BaseFont /HeiseiMin-W3 /Encoding /UniJIS-UTF16-H /DescendantFonts [<< /Type "
    "/Font /Subtype /CIDFontType0 /BaseFont /HeiseiMin-W3 /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) "
    "/Supplement 5 >> /FontDescriptor << /Type /FontDescriptor /FontName /HeiseiMin-W3 /Flags 6 /FontBBox [0 -120 "
    "1000 880] /ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 700 /StemV 80 >> >>] >>";

// A one-pixel grey image drawn over the page, as a scanner would leave it.
constexpr const char* IMAGE_OPERATORS = "q 300 0 0 300 0 0 cm BI /W 1 /H 1 /BPC 8 /CS /G ID \x80 EI Q\n";

}  // namespace

std::string make_test_pdf(const std::vector<TestPage>& pages, int declared_page_count) {
    PdfObjects objects;
    // The catalog and page tree are reserved first because pages name their parent, while the
    // tree's own body needs the numbers of all pages and is set last.
    const int catalog = objects.reserve();
    const int page_tree = objects.reserve();
    const int latin_font = objects.add(LATIN_FONT);
    const int japanese_font = objects.add(JAPANESE_FONT);
    const std::string resources =
        "<< /Font << /F1 " + PdfObjects::ref(latin_font) + " /F2 " + PdfObjects::ref(japanese_font) + " >> >>";

    std::string kids;
    for (const TestPage& page : pages) {
        std::string contents = show_lines(page.lines);
        // The image comes first in the stream, so the text is painted over it. Its q and Q keep
        // the 300-fold scaling away from the text.
        if (page.image) contents = IMAGE_OPERATORS + contents;
        const int content_stream = objects.add(stream_object("", contents));

        std::string annotation_refs;
        for (const TestAnnotation& annotation : page.annotations) {
            std::string entries = "/Type /Annot /Subtype /" + annotation.subtype + " /Rect [20 20 200 60]";
            if (!annotation.contents.empty()) entries += " /Contents " + text_string(annotation.contents);
            // The PDF format requires a default appearance string for FreeText annotations.
            if (annotation.subtype == "FreeText") entries += " /DA (/Helv 10 Tf 0 g)";
            if (!annotation.shown_text.empty()) {
                // The form's 180 x 40 box has the same size as /Rect, so it is placed without
                // scaling: text at (2, 20) in the form lands at (22, 40) on the page.
                const int appearance = objects.add(
                    stream_object("/Type /XObject /Subtype /Form /BBox [0 0 180 40] /Resources " + resources,
                                  show_line(annotation.shown_text, 2, 20)));
                entries += " /AP << /N " + PdfObjects::ref(appearance) + " >>";
            }
            annotation_refs += PdfObjects::ref(objects.add("<< " + entries + " >>")) + " ";
        }

        const int page_object = objects.add("<< /Type /Page /Parent " + PdfObjects::ref(page_tree) +
                                            " /MediaBox [0 0 300 300] /Resources " + resources + " /Contents " +
                                            PdfObjects::ref(content_stream) + " /Annots [" + annotation_refs + "] >>");
        kids += PdfObjects::ref(page_object) + " ";
    }
    // Zero counts as a declared value, and only a negative one falls back to the real number of
    // pages. /Kids lists the real pages either way.
    const int count = declared_page_count >= 0 ? declared_page_count : static_cast<int>(pages.size());
    objects.set(page_tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>");
    objects.set(catalog, "<< /Type /Catalog /Pages " + PdfObjects::ref(page_tree) + " >>");
    return objects.file(catalog);
}

std::string make_text_bomb_pdf(int depth) {
    PdfObjects objects;
    const int catalog = objects.reserve();
    const int page_tree = objects.reserve();
    const int font = objects.add(LATIN_FONT);
    const std::string resources_of_innermost = "<< /Font << /F1 " + PdfObjects::ref(font) + " >> >>";
    int inner = objects.add(
        stream_object("/Type /XObject /Subtype /Form /BBox [0 0 300 300] /Resources " + resources_of_innermost,
                      show_line(std::string(100, 'x'), 0, 100)));
    std::string ten_times;
    // All levels share this text. /X means a different object at each one, as every form and the
    // page have their own resources.
    for (int i = 0; i < 10; ++i) ten_times += "/X Do ";
    for (int level = 0; level <= depth - 1; ++level) {
        const std::string resources = "<< /XObject << /X " + PdfObjects::ref(inner) + " >> >>";
        const bool is_page = level == depth - 1;
        if (is_page) {
            const int contents = objects.add(stream_object("", ten_times));
            const int page = objects.add("<< /Type /Page /Parent " + PdfObjects::ref(page_tree) +
                                         " /MediaBox [0 0 300 300] /Resources " + resources + " /Contents " +
                                         PdfObjects::ref(contents) + " >>");
            objects.set(page_tree, "<< /Type /Pages /Kids [" + PdfObjects::ref(page) + "] /Count 1 >>");
        } else {
            // resources already holds the old number, so the new form draws the previous one and
            // then becomes the target of the next round.
            inner = objects.add(
                stream_object("/Type /XObject /Subtype /Form /BBox [0 0 300 300] /Resources " + resources, ten_times));
        }
    }
    objects.set(catalog, "<< /Type /Catalog /Pages " + PdfObjects::ref(page_tree) + " >>");
    return objects.file(catalog);
}

namespace {

// MuPDF's writer, driven the C way: nothing with a destructor lives across fz_try.
const char* save_encrypted(fz_context* context, const char* source, const char* target, const char* options) {
    pdf_document* document = nullptr;
    const char* failure = nullptr;
    // Keeps the assignment made inside fz_try visible after a longjmp, so that fz_always drops the
    // document that was really opened.
    fz_var(document);
    fz_try(context) {
        document = pdf_open_document(context, source);
        pdf_write_options write_options = pdf_default_write_options;
        pdf_parse_write_options(context, &write_options, options);
        pdf_save_document(context, document, target, &write_options);
    }
    fz_always(context) { pdf_drop_document(context, document); }
    // The message belongs to the context, so the caller must copy it before dropping the context.
    // Null means success.
    fz_catch(context) { failure = fz_caught_message(context); }
    return failure;
}

}  // namespace

void write_encrypted_copy(const std::string& source, const std::string& target, const std::string& user_password) {
    fz_context* context = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    ASSERT_NE(context, nullptr);
    // MuPDF splits this list at commas, so the password must not contain one. The password "abc"
    // gives the owner password "owner-abc".
    const std::string options =
        "encrypt=aes-256,user-password=" + user_password + ",owner-password=owner-" + user_password;
    const char* failure = save_encrypted(context, source.c_str(), target.c_str(), options.c_str());
    // Copied while the context that owns the text is still alive.
    const std::string message = failure == nullptr ? "" : failure;
    fz_drop_context(context);
    // Checked after the drop, because a failing ASSERT returns from the function at once and would
    // leave the context behind.
    ASSERT_EQ(message, "") << "cannot encrypt " << source;
}

}  // namespace quorvane::testing
