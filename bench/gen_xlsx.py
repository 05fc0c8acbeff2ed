# XLSX part of the benchmark corpus: workbooks with a few large sheets, shared strings, comments.
"""XLSX files as a spreadsheet program writes them: a workbook of a few large worksheets whose
text cells mostly point into the shared strings (some of them rich text), numbers, formulas
with stored results, inline strings, and legacy cell comments with their VML drawing."""

import random

import vocab
from corpus_common import FormatStats, Namer, size_between, write_zip, xml_escape

MAIN_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG_REL_NS = "http://schemas.openxmlformats.org/package/2006/relationships"
XML_DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
CT = "application/vnd.openxmlformats-officedocument.spreadsheetml"

SHEET_NAMES = ["売上明細", "顧客一覧", "集計", "Data", "在庫", "Sheet5"]
STYLES = (
    XML_DECL + f'<styleSheet xmlns="{MAIN_NS}">'
    '<fonts count="2"><font><sz val="11"/><name val="游ゴシック"/><family val="3"/><charset val="128"/></font>'
    '<font><b/><sz val="11"/><name val="游ゴシック"/><family val="3"/><charset val="128"/></font></fonts>'
    '<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill>'
    '</fills><borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>'
    '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
    '<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>'
    '<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/></cellXfs>'
    '<cellStyles count="1"><cellStyle name="標準" xfId="0" builtinId="0"/></cellStyles></styleSheet>'
)


def _column(index: int) -> str:
    name = ""
    index += 1
    while index:
        index, rem = divmod(index - 1, 26)
        name = chr(65 + rem) + name
    return name


class _SharedStrings:
    """The workbook's shared strings: a fixed pool, some as rich text split into runs."""

    def __init__(self, rng: random.Random):
        self.xml = []
        self.counts = []
        for i in range(4000):
            if i % 500 == 7:
                text = vocab.with_rare_word(rng, vocab.ja_line(rng, 30))
            elif rng.random() < 0.6:
                text = vocab.ja_line(rng, rng.randint(2, 40))
            else:
                text = vocab.en_line(rng, rng.randint(4, 60))
            if rng.random() < 0.05 and len(text) > 2:
                cut = rng.randint(1, len(text) - 1)
                si = (
                    f'<si><r><rPr><b/><sz val="11"/></rPr><t xml:space="preserve">{xml_escape(text[:cut])}</t></r>'
                    f'<r><rPr><sz val="11"/></rPr><t xml:space="preserve">{xml_escape(text[cut:])}</t></r></si>'
                )
            else:
                si = f'<si><t xml:space="preserve">{xml_escape(text)}</t></si>'
            self.xml.append(si)
            self.counts.append(vocab.count_keywords(text))

    def part(self, references: int) -> str:
        return (
            XML_DECL + f'<sst xmlns="{MAIN_NS}" count="{references}" uniqueCount="{len(self.xml)}">'
            + "".join(self.xml)
            + "</sst>"
        )


def _sheet(rng: random.Random, strings: _SharedStrings, rows: int, cols: int, expected: dict, hidden: dict, has_comments: bool):
    """One worksheet's XML, its comments part (or None) and the number of shared-string cells."""
    out = [
        XML_DECL + f'<worksheet xmlns="{MAIN_NS}" xmlns:r="{REL_NS}">'
        f'<dimension ref="A1:{_column(cols - 1)}{rows}"/><sheetViews><sheetView workbookViewId="0"/></sheetViews>'
        '<sheetFormatPr defaultRowHeight="18.75"/><sheetData>'
    ]
    references = 0
    kinds = [rng.choice("ssssnnfi") for _ in range(cols)]
    n_strings = len(strings.xml)
    for r in range(1, rows + 1):
        cells = []
        for c in range(cols):
            ref = f"{_column(c)}{r}"
            kind = "h" if r == 1 else kinds[c]
            if kind in "sh":
                if rng.random() < 0.05:
                    continue  # an empty cell
                i = rng.randrange(n_strings)
                vocab.add_counts(expected, strings.counts[i])
                references += 1
                style = ' s="1"' if kind == "h" else ""
                cells.append(f'<c r="{ref}"{style} t="s"><v>{i}</v></c>')
            elif kind == "n":
                cells.append(f'<c r="{ref}"><v>{rng.randint(0, 999999)}</v></c>')
            elif kind == "f":
                if rng.random() < 0.5:
                    cells.append(f'<c r="{ref}"><f>A{r}*2</f><v>{rng.randint(0, 99999)}</v></c>')
                else:
                    text = rng.choice(vocab.JA_WORDS) + rng.choice(["支店", "部", "課"])
                    vocab.add_counts(expected, vocab.count_keywords(text))
                    cells.append(f'<c r="{ref}" t="str"><f>CONCATENATE(B{r},"支店")</f><v>{xml_escape(text)}</v></c>')
            else:
                text = vocab.en_line(rng, rng.randint(4, 30))
                vocab.add_counts(expected, vocab.count_keywords(text))
                cells.append(f'<c r="{ref}" t="inlineStr"><is><t>{xml_escape(text)}</t></is></c>')
        out.append(f'<row r="{r}">' + "".join(cells) + "</row>")
    out.append("</sheetData>")
    comments = None
    if has_comments:
        out.append('<legacyDrawing r:id="rId2"/>')
        entries = []
        for _ in range(rng.randint(3, 40)):
            ref = f"{_column(rng.randrange(cols))}{rng.randint(2, rows)}"
            text = vocab.ja_sentence(rng) if rng.random() < 0.6 else vocab.en_sentence(rng)
            entries.append((ref, text))
        # One comment per cell: a later one on the same cell replaces the earlier.
        by_ref = dict(entries)
        comment_xml = []
        for ref, text in by_ref.items():
            full = "佐藤:\n" + text
            counts = vocab.count_keywords(full)
            vocab.add_counts(expected, counts)
            vocab.add_counts(hidden, counts)
            comment_xml.append(
                f'<comment ref="{ref}" authorId="0"><text><r><rPr><b/><sz val="9"/></rPr><t>佐藤:</t></r>'
                f'<r><rPr><sz val="9"/></rPr><t xml:space="preserve">\n{xml_escape(text)}</t></r></text></comment>'
            )
        comments = (
            XML_DECL + f'<comments xmlns="{MAIN_NS}"><authors><author>佐藤</author></authors><commentList>'
            + "".join(comment_xml)
            + "</commentList></comments>"
        )
    out.append('<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/></worksheet>')
    return "".join(out), comments, references


VML = (
    '<xml xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office" '
    'xmlns:x="urn:schemas-microsoft-com:office:excel"><o:shapelayout v:ext="edit"><o:idmap v:ext="edit" data="1"/>'
    '</o:shapelayout><v:shapetype id="_x0000_t202" coordsize="21600,21600" o:spt="202" path="m,l,21600r21600,l21600,xe">'
    '<v:stroke joinstyle="miter"/><v:path gradientshapeok="t" o:connecttype="rect"/></v:shapetype></xml>'
)


def _one_xlsx(rng: random.Random, strings: _SharedStrings, path: str, target_cells: int):
    expected = {k: 0 for k in vocab.KEYWORDS}
    hidden = {k: 0 for k in vocab.KEYWORDS}
    n_sheets = rng.randint(1, 4)
    entries = []
    references = 0
    sheet_list = []
    workbook_rels = []
    content = [
        XML_DECL + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Default Extension="vml" ContentType="application/vnd.openxmlformats-officedocument.vmlDrawing"/>'
        f'<Override PartName="/xl/workbook.xml" ContentType="{CT}.sheet.main+xml"/>'
        f'<Override PartName="/xl/sharedStrings.xml" ContentType="{CT}.sharedStrings+xml"/>'
        f'<Override PartName="/xl/styles.xml" ContentType="{CT}.styles+xml"/>'
    ]
    names = rng.sample(SHEET_NAMES, n_sheets)
    for s in range(1, n_sheets + 1):
        cols = rng.randint(4, 14)
        rows = max(2, target_cells // n_sheets // cols)
        xml, comments, refs = _sheet(rng, strings, rows, cols, expected, hidden, rng.random() < 0.6)
        references += refs
        entries.append((f"xl/worksheets/sheet{s}.xml", xml))
        content.append(f'<Override PartName="/xl/worksheets/sheet{s}.xml" ContentType="{CT}.worksheet+xml"/>')
        if comments:
            entries.append((f"xl/comments{s}.xml", comments))
            entries.append((f"xl/drawings/vmlDrawing{s}.vml", VML))
            content.append(f'<Override PartName="/xl/comments{s}.xml" ContentType="{CT}.comments+xml"/>')
            entries.append(
                (
                    f"xl/worksheets/_rels/sheet{s}.xml.rels",
                    XML_DECL + f'<Relationships xmlns="{PKG_REL_NS}">'
                    f'<Relationship Id="rId1" Type="{REL_NS}/comments" Target="../comments{s}.xml"/>'
                    f'<Relationship Id="rId2" Type="{REL_NS}/vmlDrawing" Target="../drawings/vmlDrawing{s}.vml"/>'
                    "</Relationships>",
                )
            )
        sheet_list.append(f'<sheet name="{names[s - 1]}" sheetId="{s}" r:id="rId{s}"/>')
        workbook_rels.append(f'<Relationship Id="rId{s}" Type="{REL_NS}/worksheet" Target="worksheets/sheet{s}.xml"/>')
    workbook_rels.append(f'<Relationship Id="rId{n_sheets + 1}" Type="{REL_NS}/sharedStrings" Target="sharedStrings.xml"/>')
    workbook_rels.append(f'<Relationship Id="rId{n_sheets + 2}" Type="{REL_NS}/styles" Target="styles.xml"/>')
    content.append("</Types>")
    head = [
        ("[Content_Types].xml", "".join(content)),
        (
            "_rels/.rels",
            XML_DECL + f'<Relationships xmlns="{PKG_REL_NS}">'
            f'<Relationship Id="rId1" Type="{REL_NS}/officeDocument" Target="xl/workbook.xml"/></Relationships>',
        ),
        (
            "xl/workbook.xml",
            XML_DECL + f'<workbook xmlns="{MAIN_NS}" xmlns:r="{REL_NS}"><bookViews><workbookView/></bookViews>'
            "<sheets>" + "".join(sheet_list) + "</sheets></workbook>",
        ),
        ("xl/_rels/workbook.xml.rels", XML_DECL + f'<Relationships xmlns="{PKG_REL_NS}">' + "".join(workbook_rels) + "</Relationships>"),
        ("xl/styles.xml", STYLES),
        ("xl/sharedStrings.xml", strings.part(references)),
    ]
    return write_zip(path, head + entries), expected, hidden


def write_xlsx(rng: random.Random, root: str, folder: str, budget: int) -> FormatStats:
    """Writes about `budget` bytes of XLSX files under root/folder."""
    stats = FormatStats("xlsx", folder)
    strings = _SharedStrings(rng)
    namer = Namer(rng, "xlsx")
    first = True
    while stats.bytes < budget:
        # A cell takes about six bytes once compressed.
        if first:
            target = max(2000, min(6 * 1024 * 1024, budget // 6) // 6)
            first = False
        else:
            target = size_between(rng, 300, max(600, min(2 * 1024 * 1024, budget // 20) // 6))
        target = min(target, max(300, (budget - stats.bytes) // 6))
        size, expected, hidden = _one_xlsx(rng, strings, f"{root}/{folder}/{namer.next()}", target)
        stats.add_file(size)
        vocab.add_counts(stats.expected, expected)
        vocab.add_counts(stats.hidden, hidden)
    return stats
