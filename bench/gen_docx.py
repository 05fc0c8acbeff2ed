# DOCX part of the benchmark corpus: word-processing documents with styles, tables and comments.
"""DOCX files as a word processor writes them: paragraphs split into formatted runs (a run
boundary may fall inside a word), headings, tables and a comments part."""

import random

import vocab
from corpus_common import FormatStats, Namer, size_between, write_zip, xml_escape

W_NS = (
    'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
    'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
)
REL_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG_REL_NS = "http://schemas.openxmlformats.org/package/2006/relationships"
XML_DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'

CONTENT_TYPES = (
    XML_DECL + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    '<Default Extension="xml" ContentType="application/xml"/>'
    '<Override PartName="/word/document.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
    '<Override PartName="/word/styles.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>'
    '<Override PartName="/word/settings.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml"/>'
    '<Override PartName="/word/fontTable.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.fontTable+xml"/>'
    '<Override PartName="/word/comments.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml"/>'
    '<Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>'
    '<Override PartName="/docProps/app.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.extended-properties+xml"/>'
    "</Types>"
)

PACKAGE_RELS = (
    XML_DECL + f'<Relationships xmlns="{PKG_REL_NS}">'
    f'<Relationship Id="rId1" Type="{REL_NS}/officeDocument" Target="word/document.xml"/>'
    '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/'
    'core-properties" Target="docProps/core.xml"/>'
    f'<Relationship Id="rId3" Type="{REL_NS}/extended-properties" Target="docProps/app.xml"/>'
    "</Relationships>"
)

DOCUMENT_RELS = (
    XML_DECL + f'<Relationships xmlns="{PKG_REL_NS}">'
    f'<Relationship Id="rId1" Type="{REL_NS}/styles" Target="styles.xml"/>'
    f'<Relationship Id="rId2" Type="{REL_NS}/settings" Target="settings.xml"/>'
    f'<Relationship Id="rId3" Type="{REL_NS}/fontTable" Target="fontTable.xml"/>'
    f'<Relationship Id="rId4" Type="{REL_NS}/comments" Target="comments.xml"/>'
    "</Relationships>"
)

STYLES = (
    XML_DECL + f"<w:styles {W_NS}>"
    '<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Century" w:eastAsia="ＭＳ 明朝" w:hAnsi="Century"/>'
    '<w:sz w:val="21"/><w:lang w:val="en-US" w:eastAsia="ja-JP"/></w:rPr></w:rPrDefault></w:docDefaults>'
    '<w:style w:type="paragraph" w:default="1" w:styleId="a"><w:name w:val="Normal"/><w:qFormat/></w:style>'
    '<w:style w:type="paragraph" w:styleId="1"><w:name w:val="heading 1"/><w:basedOn w:val="a"/>'
    '<w:next w:val="a"/><w:qFormat/><w:rPr><w:b/><w:sz w:val="28"/></w:rPr></w:style>'
    '<w:style w:type="table" w:styleId="TableGrid"><w:name w:val="Table Grid"/></w:style>'
    '<w:style w:type="character" w:styleId="CommentReference"><w:name w:val="annotation reference"/>'
    '<w:rPr><w:sz w:val="18"/></w:rPr></w:style>'
    "</w:styles>"
)

SETTINGS = XML_DECL + f'<w:settings {W_NS}><w:zoom w:percent="100"/><w:defaultTabStop w:val="840"/></w:settings>'
FONT_TABLE = (
    XML_DECL + f'<w:fonts {W_NS}><w:font w:name="Century"><w:charset w:val="00"/></w:font>'
    '<w:font w:name="ＭＳ 明朝"><w:charset w:val="80"/></w:font></w:fonts>'
)


def _core(title: str) -> str:
    return (
        XML_DECL + '<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/'
        'core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/" '
        'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">'
        f"<dc:title>{xml_escape(title)}</dc:title><dc:creator>山田 太郎</dc:creator>"
        '<dcterms:created xsi:type="dcterms:W3CDTF">2024-04-01T09:00:00Z</dcterms:created>'
        "</cp:coreProperties>"
    )


APP = (
    XML_DECL + '<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties">'
    "<Application>Microsoft Office Word</Application></Properties>"
)


def _runs(rng: random.Random, text: str) -> str:
    """The paragraph's text as one to four runs, some bold, cut at random places."""
    cuts = sorted(rng.sample(range(1, len(text)), min(len(text) - 1, rng.randint(0, 3)))) if len(text) > 1 else []
    out = []
    start = 0
    for end in cuts + [len(text)]:
        piece = xml_escape(text[start:end])
        props = "<w:rPr><w:b/></w:rPr>" if rng.random() < 0.2 else ""
        out.append(f'<w:r>{props}<w:t xml:space="preserve">{piece}</w:t></w:r>')
        start = end
    return "".join(out)


class _Paragraphs:
    """A pool of ready paragraph bodies (the runs) with their texts' keyword counts."""

    def __init__(self, rng: random.Random):
        self.items = []
        for i in range(6000):
            if i % 400 == 0:
                text = vocab.with_rare_word(rng, vocab.ja_line(rng, 80))
            elif rng.random() < 0.6:
                text = vocab.ja_line(rng, rng.randint(20, 200))
            else:
                text = vocab.en_line(rng, rng.randint(40, 400))
            self.items.append((_runs(rng, text), vocab.count_keywords(text)))

    def draw(self, rng: random.Random):
        return self.items[rng.randrange(len(self.items))]


def _one_docx(rng: random.Random, pool: _Paragraphs, path: str, target_xml: int):
    """Writes one document with about `target_xml` bytes of document XML; gives (size,
    expected counts, hidden counts)."""
    expected = {k: 0 for k in vocab.KEYWORDS}
    hidden = {k: 0 for k in vocab.KEYWORDS}
    body = []
    size = 0
    comments = []
    while size < target_xml:
        r = rng.random()
        if r < 0.05:
            # A heading.
            text = vocab.ja_line(rng, rng.randint(6, 20))
            vocab.add_counts(expected, vocab.count_keywords(text))
            piece = f'<w:p><w:pPr><w:pStyle w:val="1"/></w:pPr>{_runs(rng, text)}</w:p>'
        elif r < 0.08:
            # A small table: each cell holds one paragraph.
            rows = []
            for _ in range(rng.randint(2, 6)):
                cells = []
                for _ in range(rng.randint(2, 4)):
                    runs, counts = pool.draw(rng)
                    vocab.add_counts(expected, counts)
                    cells.append(f'<w:tc><w:tcPr><w:tcW w:w="2000" w:type="dxa"/></w:tcPr><w:p>{runs}</w:p></w:tc>')
                rows.append("<w:tr>" + "".join(cells) + "</w:tr>")
            piece = '<w:tbl><w:tblPr><w:tblStyle w:val="TableGrid"/></w:tblPr>' + "".join(rows) + "</w:tbl>"
        elif r < 0.1:
            piece = "<w:p/>"
        else:
            runs, counts = pool.draw(rng)
            vocab.add_counts(expected, counts)
            if rng.random() < 0.02:
                cid = len(comments)
                comment = vocab.ja_sentence(rng) if rng.random() < 0.6 else vocab.en_sentence(rng)
                comments.append((cid, comment))
                runs = (
                    f'<w:commentRangeStart w:id="{cid}"/>{runs}<w:commentRangeEnd w:id="{cid}"/>'
                    f'<w:r><w:rPr><w:rStyle w:val="CommentReference"/></w:rPr><w:commentReference w:id="{cid}"/></w:r>'
                )
            piece = f"<w:p>{runs}</w:p>"
        body.append(piece)
        size += len(piece)
    document = (
        XML_DECL + f"<w:document {W_NS}><w:body>" + "".join(body) + '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/>'
        '<w:pgMar w:top="1985" w:right="1701" w:bottom="1701" w:left="1701"/></w:sectPr></w:body></w:document>'
    )
    # The comments part holds the texts of all comments; searched as one place, they join
    # without separators.
    comment_xml = "".join(
        f'<w:comment w:id="{cid}" w:author="佐藤 花子" w:date="2024-04-02T10:00:00Z" w:initials="佐">'
        f'<w:p><w:r><w:t xml:space="preserve">{xml_escape(text)}</w:t></w:r></w:p></w:comment>'
        for cid, text in comments
    )
    joined = "".join(text for _, text in comments)
    vocab.add_counts(expected, vocab.count_keywords(joined))
    vocab.add_counts(hidden, vocab.count_keywords(joined))
    entries = [
        ("[Content_Types].xml", CONTENT_TYPES),
        ("_rels/.rels", PACKAGE_RELS),
        ("word/document.xml", document),
        ("word/_rels/document.xml.rels", DOCUMENT_RELS),
        ("word/styles.xml", STYLES),
        ("word/settings.xml", SETTINGS),
        ("word/fontTable.xml", FONT_TABLE),
        ("word/comments.xml", XML_DECL + f"<w:comments {W_NS}>{comment_xml}</w:comments>"),
        ("docProps/core.xml", _core(vocab.ja_sentence(rng, 1, 2))),
        ("docProps/app.xml", APP),
    ]
    return write_zip(path, entries), expected, hidden


def write_docx(rng: random.Random, root: str, folder: str, budget: int) -> FormatStats:
    """Writes about `budget` bytes of DOCX files under root/folder."""
    stats = FormatStats("docx", folder)
    pool = _Paragraphs(rng)
    namer = Namer(rng, "docx")
    first = True
    while stats.bytes < budget:
        # Document XML compresses about five to one.
        if first:
            target = max(64 * 1024, min(8 * 1024 * 1024, budget // 10)) * 5
            first = False
        else:
            target = size_between(rng, 8 * 1024, max(16 * 1024, min(1024 * 1024, budget // 30))) * 5
        target = min(target, max(16 * 1024, (budget - stats.bytes) * 5))
        size, expected, hidden = _one_docx(rng, pool, f"{root}/{folder}/{namer.next()}", target)
        stats.add_file(size)
        vocab.add_counts(stats.expected, expected)
        vocab.add_counts(stats.hidden, hidden)
    return stats
