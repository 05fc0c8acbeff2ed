// What the plain XML reader checks of a part's bytes as they arrive: the characters it takes, and a ceiling on the
// parse bound.
#pragma once

#include <cstdint>
#include <string_view>

namespace quorvane {

// True when every character of `text` is one that the plain XML reader (XmlPlainReader) takes
// as expat would:
//  - well-formed UTF-8 (validate_utf8), no sequence cut short;
//  - no control character but TAB and LF (a CR would need XML's line-end rule; expat refuses
//    the others), no DEL and no C1 control;
//  - no noncharacter (U+FFFE, U+FFFF and their like in every plane, U+FDD0 to U+FDEF).
// Some of these are well-formed XML; they are left to expat, which gives the answer that counts.
bool is_plain_xml_text(std::string_view text);

// A ceiling on XmlParseBound's estimate of a part that arrives in pieces: it counts every "<"
// and ">" as a node and every "=" as an attribute, which the estimate counts at most.
class XmlParseBoundCeiling {
public:
    void add(std::string_view bytes);

    // True when the estimate of the bytes added so far, taken as the whole part or as its
    // start, cannot pass `limit`.
    bool within(std::uint64_t limit) const;

private:
    std::uint64_t size_ = 0;
    std::uint64_t angles_ = 0;
    std::uint64_t equals_ = 0;
};

}  // namespace quorvane
