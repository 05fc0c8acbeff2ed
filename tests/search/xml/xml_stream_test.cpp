// The streaming XML layer: pieces of any size, encodings, entities, limits, parts streamed across ZIP chunks.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "search/xml/xml_part.hpp"
#include "search/xml/xml_stream.hpp"
#include "search/zip/zip_archive.hpp"
#include "tests/support/hostile_support.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/utf16_text.hpp"

namespace quorvane {
namespace {

using testing::TempDir;
using testing::write_file;
using testing::write_zip;

// Writes the events as one line: "<{depth}{uri}|{local} id={id}>", "[{text}]" (the pieces of
// one run of text joined, however the parser split them), "</{depth}{local}>".
class Recorder : public XmlEvents {
public:
    // Holds finished events only; text still waiting in pending_ is missing until flush() runs.
    std::string log;

    // Waiting text is flushed first, so it is logged ahead of the tag that ended it.
    void start_element(const XmlStartTag& tag) override {
        flush();
        log += "<" + std::to_string(tag.depth) + std::string(tag.uri) + "|" + std::string(tag.local);
        // An absent id and an empty one look the same in the log.
        if (const std::string_view id = tag.attributes.value("id"); !id.empty()) log += " id=" + std::string(id);
        // This lookup names a namespace URI, so the attribute is found by what its prefix is bound
        // to, not by the prefix itself.
        if (const std::string_view key = tag.attributes.value("urn:k", "key"); !key.empty())
            log += " k:key=" + std::string(key);
        log += ">";
        // The end event brings only a depth, so the name is copied here for end_element to write.
        open_.emplace_back(tag.local);
    }
    // Relies on each end event having had its start event, since back() needs a non-empty stack.
    void end_element(int depth) override {
        flush();
        log += "</" + std::to_string(depth) + open_.back() + ">";
        open_.pop_back();
    }
    // Only collects: logging here would make the log depend on how the parser split the text.
    void text(std::string_view piece, int) override { pending_ += piece; }

    // Writes nothing when no text is waiting, so adjacent tags leave no empty brackets. Call it
    // before reading log, as text may still be waiting.
    void flush() {
        if (!pending_.empty()) log += "[" + pending_ + "]";
        pending_.clear();
    }

private:
    std::string pending_;
    std::vector<std::string> open_;  // the local names of the open elements, innermost last
};

// Parses `bytes` fed in pieces of `piece` bytes (0: all at once) and gives the events' log.
std::string parse_in_pieces(std::string_view bytes, std::size_t piece, std::string_view part = "part.xml") {
    Recorder recorder;
    XmlStreamParser parser(part, recorder);
    if (piece == 0) {
        parser.feed(bytes);
    } else {
        // substr shortens the last piece, so ten bytes in pieces of 3 arrive as 3, 3, 3 and 1.
        // Empty input with a non-zero piece size never reaches feed() at all.
        for (std::size_t at = 0; at < bytes.size(); at += piece) parser.feed(bytes.substr(at, piece));
    }
    // Truncation shows only here, because feed() cannot know that no more bytes will come.
    parser.finish();
    recorder.flush();
    return recorder.log;
}

// The message of the std::runtime_error that parsing `bytes` throws, or "" when it throws none.
std::string parse_error(std::string_view bytes, std::size_t piece = 0) {
    // Exceptions of other types are not caught, so they fail the calling test instead of passing
    // for a parse error.
    try {
        parse_in_pieces(bytes, piece, "xl/part.xml");
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return {};
}

// The name becomes part of the test's name, so it must be unique and free of spaces and
// punctuation. The expected string is in the format Recorder writes.
struct StreamCase {
    const char* name;
    std::string xml;
    std::string expected;
};

class XmlStreamPieces : public ::testing::TestWithParam<StreamCase> {};

// Every piece size gives the same events: tags, references, CDATA and multi-byte characters
// split anywhere are put back together.
TEST_P(XmlStreamPieces, GiveTheSameEventsHoweverTheBytesArrive) {
    const StreamCase& c = GetParam();
    // The Japanese characters take three bytes in UTF-8, so pieces of 1 and 2 bytes must cut
    // through them.
    for (const std::size_t piece : {0, 1, 2, 3, 7}) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(parse_in_pieces(c.xml, piece), c.expected);
    }
}

// Namespace declarations are not attributes: xmlns:id puts no id in the log, while p:id="7" is
// found by its local name alone. In the attribute case the reference &#10; stays a line feed, but
// the literal tab and the literal CR LF pair each become one space.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlStreamPieces,
    ::testing::Values(
        StreamCase{"Nesting", R"(<a id="1">x<b>yz</b>w<c/></a>)", "<1|a id=1>[x]<2|b>[yz]</2b>[w]<2|c></2c></1a>"},
        StreamCase{"ReferencesAndCdata", "<a>東京&amp;&#x3042;&#12354;<![CDATA[<x>&amp;]]>\r\n末</a>",
                   "<1|a>[東京&ああ<x>&amp;\n末]</1a>"},
        StreamCase{"NamespacesByUriNotPrefix",
                   R"(<p:a xmlns:p="urn:p" xmlns="urn:d"><b p:id="7"/><q:b xmlns:q="urn:p" xmlns:k="urn:k")"
                   R"( k:key="v" id="8"/></p:a>)",
                   "<1urn:p|a><2urn:d|b id=7></2b><2urn:p|b id=8 k:key=v></2b></1a>"},
        StreamCase{
            "DeclarationsEndWithTheirElement",
            R"(<a xmlns="urn:d"><b xmlns="urn:e" xmlns:id="urn:i"><p:c xmlns:p="urn:p"/></b><c/><d xmlns=""/></a>)",
            "<1urn:d|a><2urn:e|b><3urn:p|c></3c></2b><2urn:d|c></2c><2|d></2d></1a>"},
        StreamCase{"DeclarationCommentAndInstruction",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<!-- c --><a>x<!-- y -->z<?pi "
                   "data?></a>",
                   "<1|a>[xz]</1a>"},
        StreamCase{"AttributeNormalised", "<a id=\"x&#10;y\tz\r\nw &amp;\"/>", "<1|a id=x\ny z w &></1a>"}),
    [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

TEST(XmlStream, ReadsUtf16PartsAsUtf8Text) {
    const std::string body = R"(<a id="東">東京&amp;<b>タワー</b></a>)";
    const std::string expected = "<1|a id=東>[東京&]<2|b>[タワー]</2b></1a>";
    const std::string declared = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + body;
    // The second pair carries no XML declaration, so the encoding has to be recognised from the
    // bytes alone.
    const std::string inputs[] = {testing::utf16(declared, false, true), testing::utf16(declared, true, true),
                                  testing::utf16(body, false, false), testing::utf16(body, true, false)};
    for (const std::string& input : inputs) {
        // Pieces of 1 and 3 bytes cut UTF-16's two-byte units in half, so half a unit must survive
        // from one feed to the next.
        for (const std::size_t piece : {0, 1, 3}) EXPECT_EQ(parse_in_pieces(input, piece), expected) << piece;
    }
}

TEST(XmlStream, DeclaredEntitiesStayLiteralTextAndAreNeverExpanded) {
    // Each level repeats the one before ten times, so lol9 would expand to 10^9 copies of "lol",
    // three billion bytes.
    std::string laughs = "<!DOCTYPE r [<!ENTITY lol \"lol\">";
    for (int i = 1; i <= 9; ++i) {
        const std::string previous = i == 1 ? "&lol;" : "&lol" + std::to_string(i - 1) + ";";
        laughs += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) laughs += previous;
        laughs += "\">";
    }
    laughs += "]>";
    EXPECT_EQ(parse_in_pieces(laughs + "<r>a &lol9; b &lol;</r>", 0), "<1|r>[a &lol9; b &lol;]</1r>");
    // Predefined entities and character references still work beside a DTD.
    EXPECT_EQ(parse_in_pieces(laughs + "<r id=\"&amp;&#65;&lt;\">&lt;&#x42;</r>", 5), "<1|r id=&A<>[<B]</1r>");
}

TEST(XmlStream, AReferenceToADeclaredEntityInAnAttributeEndsTheParse) {
    // The second case reaches e only through f, and the third puts harmless references before the
    // declared one; neither changes the outcome.
    const std::string cases[] = {
        "<!DOCTYPE r [<!ENTITY e \"A1\">]><r><c id=\"&e;\"/></r>",
        "<!DOCTYPE r [<!ENTITY e \"ee\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;\">]><r id=\"x&f;\"/>",
        "<!DOCTYPE r [<!ENTITY e \"x\">]><r><c id=\"&amp;\"/><c id=\"&#65;&e;\"/></r>",
    };
    for (const std::string& xml : cases) {
        SCOPED_TRACE(xml);
        const std::string error = parse_error(xml);
        // rfind with position 0 can match only at the start, so this tests a prefix. The entity's
        // name is left out because it differs between the cases.
        EXPECT_EQ(error.rfind("xl/part.xml: an attribute refers to the entity \"", 0), 0u) << error;
    }
    // Declarations that come from a parameter entity are never read, so never expanded either.
    EXPECT_EQ(parse_in_pieces("<!DOCTYPE r [<!ENTITY % p \"<!ENTITY q 'x'>\"> %p;]><r id=\"&q;\">&q;</r>", 0),
              "<1|r>[&q;]</1r>");
}

// A billion laughs in an attribute after 16 MiB of padding: expat stops growing the value
// early, so the parse fails without taking much memory.
TEST(XmlStream, EntityGrowthInAnAttributeStaysSmall) {
    // l0 is ten characters and each level multiplies by ten, so l9 would be 10^10 characters.
    std::string laughs = "<!DOCTYPE r [<!ENTITY l0 \"0123456789\">";
    for (int i = 1; i <= 9; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) laughs += "&l" + std::to_string(i - 1) + ";";
        laughs += "\">";
    }
    laughs += "]><r>";
    // Taken before the child starts, so that subtracting it from the child's peak leaves roughly
    // what the parse added.
    const std::int64_t start_kib = hostile::current_rss_kib();
    const hostile::ChildOutcome child = hostile::run_in_child([&] {
        // Drops every event, so the memory measured is the parser's and not that of a growing log.
        class Ignore final : public XmlEvents {
            void start_element(const XmlStartTag&) override {}
            void end_element(int) override {}
            void text(std::string_view, int) override {}
        } ignore;
        XmlStreamParser parser("part.xml", ignore);
        parser.feed(laughs);
        const std::string padding(1 << 20, ' ');
        // Expat weighs expanded output against the input it was given, so padding makes its own
        // amplification check more lenient.
        for (int i = 0; i < 16; ++i) parser.feed(padding);
        // Only the attribute and the end of input are inside the try, so a failure in the DTD or
        // the padding is not reported as the expected refusal.
        try {
            parser.feed("<a id=\"&l9;\"/></r>");
            parser.finish();
        } catch (const std::runtime_error& error) {
            return std::string("refused: ") + error.what();
        }
        return std::string("read");
    });
    ASSERT_TRUE(child.finished);
    EXPECT_EQ(child.result.rfind("refused: part.xml: ", 0), 0u) << child.result;
    if (hostile::MEMORY_FIGURES_HOLD) {
        // The limit is 160 MiB, given in KiB.
        EXPECT_LT(child.peak_rss_kib - start_kib, 160 * 1024);
    }
}

TEST(XmlStream, NothingOutsideThePartIsEverLoaded) {
    TempDir dir;
    // The same marker is put in a plain file and in an entity value inside a DTD, so loading
    // either one would show it in the log.
    const std::string secret = dir.file("secret.txt");
    write_file(secret, "PLANTEDSECRET");
    const std::string dtd = dir.file("defs.dtd");
    write_file(dtd, "<!ENTITY x \"PLANTEDSECRET\">");
    // The routes tried are a file URL, a plain path together with a parameter entity, and an
    // external DTD subset.
    const std::string cases[] = {
        "<!DOCTYPE r [<!ENTITY s SYSTEM \"file://" + secret + "\">]><r>&s;</r>",
        "<!DOCTYPE r [<!ENTITY s SYSTEM \"" + secret + "\"><!ENTITY % p SYSTEM \"" + dtd + "\"> %p;]><r>&s;</r>",
        "<!DOCTYPE r SYSTEM \"" + dtd + "\"><r>&x;</r>",
    };
    for (const std::string& xml : cases) {
        SCOPED_TRACE(xml);
        std::string log;
        // Refusing the document is as acceptable as reading it; the error message is searched too,
        // since it could quote loaded text.
        try {
            log = parse_in_pieces(xml, 0);
        } catch (const std::runtime_error& error) {
            log = error.what();
        }
        EXPECT_EQ(log.find("PLANTEDSECRET"), std::string::npos) << log;
    }
    // An external entity in text stays as its reference.
    EXPECT_EQ(parse_in_pieces(cases[0], 0), "<1|r>[&s;]</1r>");
}

TEST(XmlStream, NestingIsCappedAtTheMaximumDepth) {
    const auto nested = [](int depth) {
        std::string xml;
        for (int i = 0; i < depth; ++i) xml += "<x>";
        for (int i = 0; i < depth; ++i) xml += "</x>";
        return xml;
    };
    // The limit is inclusive: MAX_XML_DEPTH levels pass and one more fails.
    EXPECT_EQ(parse_error(nested(MAX_XML_DEPTH)), "");
    EXPECT_EQ(parse_error(nested(MAX_XML_DEPTH + 1)), "xl/part.xml: elements nested deeper than 1000");
    // The first exception leaves the feeding loop, so the remaining pieces of this multi-megabyte
    // input are never parsed.
    EXPECT_EQ(parse_error(nested(1000000), 4096), "xl/part.xml: elements nested deeper than 1000");
}

TEST(XmlStream, DamagedOrTruncatedPartsAreErrorsNamingThePart) {
    const char* const cases[] = {
        "",                                                // no element at all
        "<a><b></b>",                                      // truncated after a complete child
        "<a>text",                                         // truncated in text
        "<a x=\"1",                                        // truncated in a tag
        "<a><b></a>",                                      // mismatched end tag
        "<a/><b/>",                                        // two root elements
        "<a>\xFF</a>",                                     // not UTF-8
        "<p:a/>",                                          // a prefix nothing declares
        "<a p:x=\"1\"/>",                                  // an attribute's prefix nothing declares
        "<r><a xmlns:p=\"urn:p\"/><p:b/></r>",             // a declaration ends with its element
        "<p:a xmlns:p=\"urn:p\"><b xmlns:p=\"\"/></p:a>",  // undeclaring a prefix
        "<a>&undeclared;</a>",                             // a reference without any DTD
        "<?xml version=\"1.0\" encoding=\"x-unknown\"?><a/>",
    };
    for (const char* xml : cases) {
        // For the empty document, pieces of 1 byte mean no feed() call, so finish() alone has to
        // report the missing element.
        for (const std::size_t piece : {0, 1}) {
            SCOPED_TRACE(std::string(xml) + " in pieces of " + std::to_string(piece));
            const std::string error = parse_error(xml, piece);
            EXPECT_EQ(error.rfind("xl/part.xml: ", 0), 0u) << error;
        }
    }
}

TEST(XmlStream, TakesNoInputAfterAFailure) {
    Recorder recorder;
    XmlStreamParser parser("p.xml", recorder);
    EXPECT_THROW(parser.feed("<a></b>"), std::runtime_error);
    // This input is well formed by itself, so the exception can come only from the remembered
    // failure.
    EXPECT_THROW(parser.feed("<a/>"), std::runtime_error);
    // A caller that swallowed the first error still cannot take the part for complete.
    EXPECT_THROW(parser.finish(), std::runtime_error);
}

// A handler's exception leaves the parser unchanged, and no event follows it.
TEST(XmlStream, HandlerExceptionsPassThroughAndStopTheParse) {
    // Derives from nothing, so the test passes only if the handler's own exception arrives, not
    // one wrapped in a std::runtime_error.
    struct Stop {};
    class Stopper final : public Recorder {
    public:
        void start_element(const XmlStartTag& tag) override {
            // Thrown before Recorder sees the tag, so the stop element leaves no trace in the log.
            if (tag.local == "stop") throw Stop{};
            Recorder::start_element(tag);
        }
    } stopper;
    XmlStreamParser parser("p.xml", stopper);
    EXPECT_THROW(parser.feed("<a><b>x</b><stop/><c>y</c></a>"), Stop);
    // Without this, text delivered after the exception would sit in pending_ and escape the
    // comparison below.
    stopper.flush();
    EXPECT_EQ(stopper.log, "<1|a><2|b>[x]</2b>");
    // Finishing reports an ordinary parse failure; Stop is not thrown a second time.
    EXPECT_THROW(parser.finish(), std::runtime_error);
}

TEST(XmlParseBound, CountsPiecesAsTheWholeBytes) {
    // Several inputs are not well-formed XML, since the bound is computed from raw bytes without a
    // parse.
    const std::string cases[] = {"<a/>", "<a>x</a>", "<a b=\"1\" c=\"2\"><d/>t</a>", "<", ">x", "<<//>>", "a=b<"};
    for (const std::string& bytes : cases) {
        // Both ends are included, so the first or the second piece may be empty; "<a/>" is cut in
        // five places.
        for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
            XmlParseBound bound;
            bound.add(std::string_view(bytes).substr(0, cut));
            // What is settled midway must never exceed the final bound, or a caller checking it
            // early could refuse a part that fits.
            EXPECT_LE(bound.settled(), xml_parse_bytes_bound(bytes)) << bytes << " cut at " << cut;
            bound.add(std::string_view(bytes).substr(cut));
            EXPECT_EQ(bound.total(), xml_parse_bytes_bound(bytes)) << bytes << " cut at " << cut;
        }
    }
}

// A part streamed from an archive whose text, character or tag straddles the 64 KiB chunk
// boundary reads as it does whole.
TEST(StreamXmlPart, TextAndTagsAcrossChunkBoundaries) {
    TempDir dir;
    const std::string tail = "東京<b id=\"9\">タワー</b>";
    for (std::size_t shift = 0; shift < 12; ++shift) {
        SCOPED_TRACE(shift);
        std::string xml = "<a>";
        // xml.size() is still 3 here, so the tail starts at CHUNK_BYTES - 6 + shift. With shift 0
        // the six bytes of the two leading characters end exactly at the boundary; with shift 4
        // the boundary falls after the second byte of the first one.
        xml += std::string(ZipArchive::CHUNK_BYTES - xml.size() - 6 + shift, 'x');
        xml += tail + "</a>";
        const std::string path = dir.file("p" + std::to_string(shift) + ".zip");
        write_zip(path, {{"part.xml", xml}});
        const ZipArchive archive(path);
        Recorder recorder;
        stream_xml_part(archive, "part.xml", recorder);
        recorder.flush();
        EXPECT_EQ(recorder.log, parse_in_pieces(xml, 0));
        // Checks the content itself, since the comparison above would also hold if both ways of
        // reading lost the same text.
        EXPECT_NE(recorder.log.find("x東京]<2|b id=9>[タワー]</2b>"), std::string::npos);
    }
}

}  // namespace
}  // namespace quorvane
