// libFuzzer target: the PDF reader (MuPDF underneath) on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/pdf_driver.hpp"
#include "fuzz/seeds.hpp"

using namespace quorvane::fuzzing;

namespace {

// A PDF file from its numbered objects, with an exact cross-reference table.
std::string make_pdf(const std::vector<std::string>& objects) {
    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        const std::string number = std::to_string(offset);
        out += std::string(10 - number.size(), '0') + number + " 00000 n \n";
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

std::string stream(const std::string& content) {
    return "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
}

std::vector<std::string> make_seeds() {
    std::vector<std::string> seeds = fixture_files("pdf", ".pdf");
    // A password-protected PDF and one whose page holds only an image.
    for (std::string& file : fixture_files("problems", ".pdf")) seeds.push_back(std::move(file));
    // Two pages, text and an annotation whose contents count for the page.
    seeds.push_back(make_pdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> "
        "/Annots [7 0 R] >>",
        stream("BT /F1 12 Tf 10 150 Td (meeting a e 1 notes) Tj 0 -20 Td (second line) Tj ET"),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
        "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Contents (<FEFF30C630B930C8> a note) >>",
    }));
    // A page tree whose count promises more pages than there are, one level deeper.
    seeds.push_back(make_pdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1000000 >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R] /Count 5 >>",
        "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 100 100] /Contents 5 0 R >>",
        stream("BT /F9 9 Tf (no font) Tj ET q 1 0 0 1 0 0 cm Q"),
    }));
    return seeds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    write_seeds_if_asked(make_seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ScratchDir scratch;
    static quorvane::ReaderContext context;  // one per worker thread in the program, reused likewise
    run_pdf_input({data, size}, scratch, context);
    return 0;
}
