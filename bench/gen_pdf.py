# PDF part of the benchmark corpus: many-page documents written object by object, with notes.
"""PDF files with Japanese and ASCII text and some text (sticky-note) annotations.

ASCII lines use the standard Helvetica font; Japanese lines use a Type0 font with the
Identity-H encoding (two bytes per character, the code being the character's code point) and
a ToUnicode map from every code to the same code point, so that MuPDF, poppler and any other
extractor give back the text that was written. The fonts are not embedded: extraction needs
only the encoding, and the files stay text-heavy like office exports."""

import random
import zlib

import vocab
from corpus_common import FormatStats, Namer, size_between, write_file

LINE_HEIGHT = 14
TOP = 800


def _utf16_hex(text: str) -> bytes:
    """A PDF text string in UTF-16BE with its byte-order mark, as a hex string."""
    return b"<FEFF" + text.encode("utf-16-be").hex().upper().encode("ascii") + b">"


def _to_unicode_cmap() -> bytes:
    """A CMap mapping every two-byte code outside the surrogates to the same code point."""
    ranges = [f"<{hi:02X}00> <{hi:02X}FF> <{hi:02X}00>" for hi in range(256) if not 0xD8 <= hi <= 0xDF]
    blocks = []
    for i in range(0, len(ranges), 100):
        chunk = ranges[i : i + 100]
        blocks.append(f"{len(chunk)} beginbfrange\n" + "\n".join(chunk) + "\nendbfrange")
    return (
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
        + "\n".join(blocks)
        + "\nendcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n"
    ).encode("ascii")


class _Fragments:
    """Pool lines as ready content-stream operators, with their keyword counts."""

    def __init__(self, rng: random.Random):
        self.items = []
        self.rare = []
        for _ in range(12_000):
            self.items.append(self._make(rng, False))
        for _ in range(300):
            self.rare.append(self._make(rng, True))

    @staticmethod
    def _make(rng: random.Random, rare: bool):
        if rng.random() < 0.55:
            line = vocab.ja_line(rng, rng.randint(10, 44))
            if rare:
                line = vocab.with_rare_word(rng, line)
            op = b"/F2 10 Tf <" + line.encode("utf-16-be").hex().upper().encode("ascii") + b"> Tj T*\n"
        else:
            line = vocab.en_line(rng, rng.randint(20, 95))
            if rare:
                line = vocab.with_rare_word(rng, line, ascii_only=True)
            op = b"/F1 10 Tf (" + line.encode("ascii") + b") Tj T*\n"
        return op, vocab.count_keywords(line)

    def draw(self, rng: random.Random):
        if rng.randrange(2500) == 0:
            return self.rare[rng.randrange(len(self.rare))]
        return self.items[rng.randrange(len(self.items))]


class _PdfWriter:
    """Collects numbered objects and writes them with a cross-reference table."""

    def __init__(self):
        self.objects = []

    def reserve(self) -> int:
        self.objects.append(None)
        return len(self.objects)

    def set(self, number: int, body: bytes) -> None:
        self.objects[number - 1] = body

    def add(self, body: bytes) -> int:
        self.objects.append(body)
        return len(self.objects)

    def add_stream(self, data: bytes, extra: bytes = b"", compress: bool = True) -> int:
        if compress:
            data = zlib.compress(data, 6)
            extra += b" /Filter /FlateDecode"
        return self.add(b"<< /Length %d%s >>\nstream\n" % (len(data), extra) + data + b"\nendstream")

    def bytes(self, root: int, info: int) -> bytes:
        out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
        offsets = []
        for number, body in enumerate(self.objects, start=1):
            offsets.append(len(out))
            out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
        xref = len(out)
        out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(self.objects) + 1)
        for offset in offsets:
            out += b"%010d 00000 n \n" % offset
        out += b"trailer\n<< /Size %d /Root %d 0 R /Info %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
            len(self.objects) + 1,
            root,
            info,
            xref,
        )
        return bytes(out)


def _annotation_text(rng: random.Random) -> str:
    if rng.random() < 0.5:
        text = vocab.ja_sentence(rng, 2, 5)
    else:
        text = vocab.en_sentence(rng, 3, 10)
    if rng.random() < 0.1:
        text = vocab.with_rare_word(rng, text)
    return text


def _one_pdf(rng: random.Random, frags: _Fragments, target: int, cmap: bytes):
    """One document of about `target` bytes: (bytes, expected counts, hidden counts, {page: notes})."""
    w = _PdfWriter()
    catalog = w.reserve()
    pages = w.reserve()
    helvetica = w.add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
    descriptor = w.add(
        b"<< /Type /FontDescriptor /FontName /MS-Mincho /Flags 6 /FontBBox [0 -141 1000 859] "
        b"/ItalicAngle 0 /Ascent 859 /Descent -141 /CapHeight 700 /StemV 80 >>"
    )
    cid_font = w.add(
        b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /MS-Mincho "
        b"/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
        b"/FontDescriptor %d 0 R /DW 1000 /W [32 126 500] /CIDToGIDMap /Identity >>" % descriptor
    )
    to_unicode = w.add_stream(cmap)
    type0 = w.add(
        b"<< /Type /Font /Subtype /Type0 /BaseFont /MS-Mincho /Encoding /Identity-H "
        b"/DescendantFonts [%d 0 R] /ToUnicode %d 0 R >>" % (cid_font, to_unicode)
    )
    resources = w.add(b"<< /Font << /F1 %d 0 R /F2 %d 0 R >> >>" % (helvetica, type0))
    title = vocab.ja_sentence(rng, 1, 3)
    info = w.add(b"<< /Title " + _utf16_hex(title) + b" /Producer (Quorvane benchmark corpus) >>")

    expected = {k: 0 for k in vocab.KEYWORDS}
    hidden = {k: 0 for k in vocab.KEYWORDS}
    notes = {}
    kids = []
    size = 0
    while size < target or not kids:
        content = bytearray(b"BT\n%d TL\n50 %d Td\n" % (LINE_HEIGHT, TOP))
        for _ in range(rng.randint(30, 54)):
            op, counts = frags.draw(rng)
            content += op
            vocab.add_counts(expected, counts)
        content += b"ET\n"
        stream = w.add_stream(bytes(content))
        annots = b""
        if rng.random() < 0.08:
            refs = []
            texts = []
            for i in range(rng.randint(1, 2)):
                text = _annotation_text(rng)
                texts.append(text)
                counts = vocab.count_keywords(text)
                vocab.add_counts(expected, counts)
                vocab.add_counts(hidden, counts)
                refs.append(
                    w.add(
                        b"<< /Type /Annot /Subtype /Text /Rect [%d 780 %d 800] /Contents "
                        % (520 - 30 * i, 540 - 30 * i)
                        + _utf16_hex(text)
                        + b" /T (Reviewer) /Name /Comment /F 4 /M (D:20240401090000+09'00) >>"
                    )
                )
            annots = b" /Annots [" + b" ".join(b"%d 0 R" % r for r in refs) + b"]"
            notes[str(len(kids) + 1)] = texts
        kids.append(
            w.add(
                b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 595 842] /Resources %d 0 R /Contents %d 0 R%s >>"
                % (pages, resources, stream, annots)
            )
        )
        size += len(w.objects[stream - 1]) + 200
    w.set(catalog, b"<< /Type /Catalog /Pages %d 0 R >>" % pages)
    w.set(pages, b"<< /Type /Pages /Kids [" + b" ".join(b"%d 0 R" % k for k in kids) + b"] /Count %d >>" % len(kids))
    return w.bytes(catalog, info), expected, hidden, notes


def write_pdf(rng: random.Random, root: str, folder: str, budget: int) -> FormatStats:
    """Writes about `budget` bytes of PDF files under root/folder."""
    stats = FormatStats("pdf", folder)
    frags = _Fragments(rng)
    cmap = _to_unicode_cmap()
    namer = Namer(rng, "pdf")
    annotations = {}
    first = True
    while stats.bytes < budget:
        if first:
            target = max(32 * 1024, min(24 * 1024 * 1024, budget // 10))
            first = False
        else:
            target = size_between(rng, 4 * 1024, max(8 * 1024, min(1536 * 1024, budget // 30)))
        target = min(target, max(4096, budget - stats.bytes))
        data, expected, hidden, notes = _one_pdf(rng, frags, target, cmap)
        relative = f"{folder}/{namer.next()}"
        stats.add_file(write_file(root, relative, data))
        vocab.add_counts(stats.expected, expected)
        vocab.add_counts(stats.hidden, hidden)
        if notes:
            annotations[relative] = notes
    stats.extra["annotations"] = annotations
    return stats
