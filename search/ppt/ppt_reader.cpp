// The PPT reader: a PowerPoint 97-2003 presentation's slide texts and notes in slide order, then its comments.
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/diagnostics.hpp"
#include "base/read_failure.hpp"
#include "search/match/place_labels.hpp"
#include "search/ole2/compound_file.hpp"
#include "search/ppt/ppt_reader.hpp"
#include "search/ppt/ppt_records.hpp"
#include "search/reader.hpp"
#include "search/text/utf16.hpp"

namespace quorvane {

namespace {

constexpr std::uint32_t ENCRYPTED_TOKEN = 0xF3D1C4DF;
// Containers nest a few levels deep in real files (slide, drawing, group, shape, text box).
constexpr int MAX_NESTING = 32;
constexpr std::uint16_t SLIDES_LIST = 0;
constexpr std::uint16_t NOTES_LIST = 2;
constexpr std::uint16_t COMMENT_TEXT = 1;

// A text atom's characters, with paragraph ends (CR) and line breaks (VT) as LF.
void append_text_atom(const PptRecord& atom, std::string& out) {
    std::string units;
    const bool wide = atom.type == ppt::TEXT_CHARS;
    const std::size_t width = wide ? 2 : 1;
    for (std::size_t at = 0; at + width <= atom.data.size(); at += width) {
        char low = atom.data[at];
        const char high = wide ? atom.data[at + 1] : '\0';
        if (high == '\0' && (low == '\r' || low == '\v')) low = '\n';
        units += low;
        units += high;
    }
    Utf16Decoder decoder(Utf16Order::little_endian);
    decoder.decode(units, out);
    decoder.finish();
}

bool is_text_atom(const PptRecord& record) { return record.type == ppt::TEXT_CHARS || record.type == ppt::TEXT_BYTES; }

// The texts of one slide or notes page found while walking its records.
struct PageTexts {
    std::vector<std::string> bodies;
    std::set<std::size_t> referenced;  // outline bodies that a shape shows
    std::string comments;
};

class Presentation {
public:
    Presentation(std::string_view stream, std::uint32_t current_edit)
        : stream_(stream), persist_(read_ppt_persist(stream, current_edit)), budget_(2 * std::uint64_t{stream.size()}) {
        if (persist_.encryption_id && persist_.offsets.count(*persist_.encryption_id) != 0 &&
            ppt_record_at(stream_, persist_.offsets.at(*persist_.encryption_id)).type == ppt::CRYPT_SESSION)
            throw ReadFailure(ProblemKind::password_protected,
                              "the presentation is encrypted: protected by a password");
        const PptRecord document = object(persist_.document_id, ppt::DOCUMENT);
        for (const PptRecord& child : ppt_children(document.data)) {
            if (child.type != ppt::SLIDE_LIST_WITH_TEXT) continue;
            if (child.instance == SLIDES_LIST) read_list(child, slides_);
            if (child.instance == NOTES_LIST) read_list(child, notes_);
        }
        // A slide names its notes page by the page's notes id, which the notes list gives
        // beside the page's persist id.
        for (const PptRecord& child : ppt_children(document.data)) {
            if (child.type != ppt::SLIDE_LIST_WITH_TEXT || child.instance != NOTES_LIST) continue;
            for (const PptRecord& atom : ppt_children(child.data))
                if (atom.type == ppt::SLIDE_PERSIST_ATOM)
                    notes_by_id_.try_emplace(ppt_u32(atom.data, 12), ppt_u32(atom.data, 0));
        }
    }

    // The persist ids of the slides, in the slide list's order.
    const std::vector<std::uint32_t>& slides() const { return slides_; }

    // The persist id of the notes page whose notes id is `notes_id`, if the notes list has it.
    std::optional<std::uint32_t> notes_page(std::uint32_t notes_id) const {
        const auto found = notes_by_id_.find(notes_id);
        if (found == notes_by_id_.end()) return std::nullopt;
        return found->second;
    }

    // The record of persist object `id`, which must be of `type`. Each object is read once, and
    // all of them together at most twice the stream's size. Throws at damage.
    PptRecord object(std::uint32_t id, std::uint16_t type) {
        const auto found = persist_.offsets.find(id);
        if (found == persist_.offsets.end()) throw std::runtime_error("presentation: no object " + std::to_string(id));
        if (!read_.insert(found->second).second)
            throw std::runtime_error("presentation: object " + std::to_string(id) + " is used twice");
        const PptRecord record = ppt_record_at(stream_, found->second);
        if (record.type != type)
            throw std::runtime_error("presentation: object " + std::to_string(id) + " is of another kind");
        if (record.data.size() > budget_)
            throw ReadFailure(ProblemKind::over_limit, "presentation: its objects pass twice the stream's size");
        budget_ -= record.data.size();
        return record;
    }

    // The texts of the slide or notes page `page` (a container) of persist id `id`.
    PageTexts texts_of(const PptRecord& page, std::uint32_t id) const {
        PageTexts texts;
        const auto outline = outline_.find(id);
        walk(page, outline == outline_.end() ? nullptr : &outline->second, 0, texts);
        // Outline texts that no shape shows are still the page's.
        if (outline != outline_.end())
            for (std::size_t i = 0; i < outline->second.size(); ++i)
                if (texts.referenced.count(i) == 0) texts.bodies.push_back(outline->second[i]);
        return texts;
    }

private:
    // A slide list: each persist atom, then the text bodies (text header, text atoms) of its page.
    void read_list(const PptRecord& list, std::vector<std::uint32_t>& ids) {
        std::vector<std::string>* bodies = nullptr;
        for (const PptRecord& child : ppt_children(list.data)) {
            if (child.type == ppt::SLIDE_PERSIST_ATOM) {
                ids.push_back(ppt_u32(child.data, 0));
                bodies = &outline_[ids.back()];
            } else if (bodies != nullptr && child.type == ppt::TEXT_HEADER) {
                bodies->emplace_back();
            } else if (bodies != nullptr && is_text_atom(child) && !bodies->empty()) {
                if (!bodies->back().empty()) bodies->back() += '\n';
                append_text_atom(child, bodies->back());
            }
        }
    }

    void walk(const PptRecord& container, const std::vector<std::string>* outline, int depth, PageTexts& texts) const {
        if (depth > MAX_NESTING) throw std::runtime_error("presentation: records nest too deep");
        for (const PptRecord& child : ppt_children(container.data)) {
            if (child.type == ppt::CLIENT_TEXTBOX) {
                // A text box without text of its own or shown from the outline (a picture's
                // placeholder) offers no text.
                std::string body;
                bool has_text = false;
                for (const PptRecord& part : ppt_children(child.data)) {
                    if (is_text_atom(part)) {
                        if (has_text) body += '\n';
                        append_text_atom(part, body);
                        has_text = true;
                    } else if (part.type == ppt::OUTLINE_TEXT_REF && outline != nullptr) {
                        const std::size_t index = ppt_u32(part.data, 0);
                        if (index < outline->size() && texts.referenced.insert(index).second) {
                            body += (*outline)[index];
                            has_text = true;
                        }
                    }
                }
                if (has_text) texts.bodies.push_back(std::move(body));
            } else if (child.type == ppt::COMMENT) {
                for (const PptRecord& part : ppt_children(child.data))
                    if (part.type == ppt::C_STRING && part.instance == COMMENT_TEXT)
                        append_text_atom({part.instance, ppt::TEXT_CHARS, false, part.data}, texts.comments);
            } else if (child.container) {
                walk(child, outline, depth + 1, texts);
            }
        }
    }

    std::string_view stream_;
    PptPersist persist_;
    std::uint64_t budget_;
    std::set<std::uint32_t> read_;
    std::vector<std::uint32_t> slides_;
    std::vector<std::uint32_t> notes_;
    std::map<std::uint32_t, std::uint32_t> notes_by_id_;
    std::map<std::uint32_t, std::vector<std::string>> outline_;
};

// The notes text of the slide `slide`: each text body of its notes page and one LF. A failure
// here loses the notes alone, quietly.
std::string notes_text(Presentation& presentation, const PptRecord& slide, const std::string& label,
                       UnitSink& out) noexcept {
    std::string notes;
    try {
        for (const PptRecord& child : ppt_children(slide.data)) {
            if (child.type != ppt::SLIDE_ATOM) continue;
            const std::optional<std::uint32_t> id = presentation.notes_page(ppt_u32(child.data, 16));
            if (!id) break;  // no notes page
            const PageTexts texts = presentation.texts_of(presentation.object(*id, ppt::NOTES), *id);
            for (const std::string& body : texts.bodies) notes += body + '\n';
            break;
        }
    } catch (const std::exception& e) {
        report_part_failure(out, place_label::notes_label(label), e);
    } catch (...) {
        report_part_failure(out, place_label::notes_label(label), ProblemKind::damaged, "unknown failure");
    }
    return notes;
}

void read_presentation(const std::string& path, UnitSink& out) {
    const CompoundFile file(path);
    const std::optional<std::string> user = file.read_if_present("Current User");
    if (!user) throw std::runtime_error("not a presentation: the compound file has no Current User stream");
    const PptRecord current = ppt_record_at(*user, 0);
    if (current.type != ppt::CURRENT_USER) throw std::runtime_error("not a presentation: no current user record");
    if (ppt_u32(current.data, 4) == ENCRYPTED_TOKEN)
        throw ReadFailure(ProblemKind::password_protected, "the presentation is encrypted: protected by a password");
    const std::optional<std::string> stream = file.read_if_present("PowerPoint Document");
    if (!stream) throw std::runtime_error("not a presentation: the compound file has no PowerPoint Document stream");

    Presentation presentation(*stream, ppt_u32(current.data, 8));
    std::vector<std::string> comments;
    int number = 0;
    for (const std::uint32_t id : presentation.slides()) {
        const std::string label = place_label::slide_label(++number);
        try {
            const PptRecord slide = presentation.object(id, ppt::SLIDE);
            PageTexts texts = presentation.texts_of(slide, id);
            for (const std::string& body : texts.bodies)
                if (!body.empty()) out.add_valid_unit(label, body);
            const std::string notes = notes_text(presentation, slide, label, out);
            if (!notes.empty()) out.add_valid_unit(place_label::notes_label(label), notes);
            if (!texts.comments.empty()) comments.push_back(std::move(texts.comments));
        } catch (const std::exception& e) {
            // The slides before this one stand; the comments are not searched, as in PPTX.
            report_part_failure(out, "slide " + std::to_string(number), e);
            throw;
        }
    }
    for (const std::string& text : comments) out.add_valid_unit(place_label::COMMENTS, text);
}

}  // namespace

void extract_ppt(const std::string& path, UnitSink& out) {
    read_guarded(path, "read PPT", out, [&] { read_presentation(path, out); });
}

}  // namespace quorvane
