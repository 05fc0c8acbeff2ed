# PPTX part of the benchmark corpus: presentations with masters, notes, tables, pictures, comments.
"""PPTX files as a presentation program writes them: a slide master and layout with a theme,
slides with a title, a body text box, sometimes a table or a picture, notes slides, and
comment parts."""

import random

import vocab
from corpus_common import FormatStats, Namer, size_between, write_zip, xml_escape

P_NS = (
    'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
    'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
    'xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"'
)
REL_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG_REL_NS = "http://schemas.openxmlformats.org/package/2006/relationships"
XML_DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
CT = "application/vnd.openxmlformats-officedocument.presentationml"


def _rels(*targets) -> str:
    """A relationships part: (type, target) pairs numbered rId1, rId2..."""
    return (
        XML_DECL + f'<Relationships xmlns="{PKG_REL_NS}">'
        + "".join(f'<Relationship Id="rId{i}" Type="{REL_NS}/{t}" Target="{target}"/>' for i, (t, target) in enumerate(targets, 1))
        + "</Relationships>"
    )


THEME = (
    XML_DECL + '<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" name="Office">'
    '<a:themeElements><a:clrScheme name="Office"><a:dk1><a:sysClr val="windowText" lastClr="000000"/></a:dk1>'
    '<a:lt1><a:sysClr val="window" lastClr="FFFFFF"/></a:lt1><a:dk2><a:srgbClr val="44546A"/></a:dk2>'
    '<a:lt2><a:srgbClr val="E7E6E6"/></a:lt2><a:accent1><a:srgbClr val="4472C4"/></a:accent1>'
    '<a:accent2><a:srgbClr val="ED7D31"/></a:accent2><a:accent3><a:srgbClr val="A5A5A5"/></a:accent3>'
    '<a:accent4><a:srgbClr val="FFC000"/></a:accent4><a:accent5><a:srgbClr val="5B9BD5"/></a:accent5>'
    '<a:accent6><a:srgbClr val="70AD47"/></a:accent6><a:hlink><a:srgbClr val="0563C1"/></a:hlink>'
    '<a:folHlink><a:srgbClr val="954F72"/></a:folHlink></a:clrScheme>'
    '<a:fontScheme name="Office"><a:majorFont><a:latin typeface="Calibri Light"/><a:ea typeface=""/><a:cs typeface=""/>'
    '<a:font script="Jpan" typeface="游ゴシック Light"/></a:majorFont><a:minorFont><a:latin typeface="Calibri"/>'
    '<a:ea typeface=""/><a:cs typeface=""/><a:font script="Jpan" typeface="游ゴシック"/></a:minorFont></a:fontScheme>'
    '<a:fmtScheme name="Office"><a:fillStyleLst><a:solidFill><a:schemeClr val="phClr"/></a:solidFill>'
    '<a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill>'
    '</a:fillStyleLst><a:lnStyleLst><a:ln w="6350"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln>'
    '<a:ln w="12700"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln><a:ln w="19050"><a:solidFill>'
    '<a:schemeClr val="phClr"/></a:solidFill></a:ln></a:lnStyleLst><a:effectStyleLst><a:effectStyle><a:effectLst/>'
    '</a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle>'
    '</a:effectStyleLst><a:bgFillStyleLst><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill>'
    '<a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:bgFillStyleLst>'
    "</a:fmtScheme></a:themeElements></a:theme>"
)

GROUP_PROPS = (
    '<p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr><a:xfrm>'
    '<a:off x="0" y="0"/><a:ext cx="0" cy="0"/><a:chOff x="0" y="0"/><a:chExt cx="0" cy="0"/></a:xfrm></p:grpSpPr>'
)


# Placeholder frames (EMU): x, y, width, height.
TITLE_BOX = (838200, 365125, 10515600, 1325563)
BODY_BOX = (838200, 1825625, 10515600, 4351338)
NOTES_IMAGE_BOX = (685800, 1143000, 5486400, 3086100)
NOTES_BODY_BOX = (685800, 4400550, 5486400, 3600450)


def _placeholder(shape_id: int, name: str, ph: str, body: str = "<a:p/>", box=None) -> str:
    frame = f'<a:xfrm><a:off x="{box[0]}" y="{box[1]}"/><a:ext cx="{box[2]}" cy="{box[3]}"/></a:xfrm>' if box else ""
    return (
        f'<p:sp><p:nvSpPr><p:cNvPr id="{shape_id}" name="{name}"/><p:cNvSpPr><a:spLocks noGrp="1"/></p:cNvSpPr>'
        f"<p:nvPr>{ph}</p:nvPr></p:nvSpPr><p:spPr>{frame}</p:spPr>"
        f"<p:txBody><a:bodyPr/><a:lstStyle/>{body}</p:txBody></p:sp>"
    )


MASTER = (
    XML_DECL + f"<p:sldMaster {P_NS}><p:cSld><p:bg><p:bgRef idx=\"1001\"><a:schemeClr val=\"bg1\"/></p:bgRef></p:bg>"
    f"<p:spTree>{GROUP_PROPS}"
    + _placeholder(2, "Title Placeholder 1", '<p:ph type="title"/>', box=TITLE_BOX)
    + _placeholder(3, "Text Placeholder 2", '<p:ph type="body" idx="1"/>', box=BODY_BOX)
    + '</p:spTree></p:cSld><p:clrMap bg1="lt1" tx1="dk1" bg2="lt2" tx2="dk2" accent1="accent1" accent2="accent2" '
    'accent3="accent3" accent4="accent4" accent5="accent5" accent6="accent6" hlink="hlink" folHlink="folHlink"/>'
    '<p:sldLayoutIdLst><p:sldLayoutId id="2147483649" r:id="rId1"/></p:sldLayoutIdLst>'
    "<p:txStyles><p:titleStyle/><p:bodyStyle/><p:otherStyle/></p:txStyles></p:sldMaster>"
)
LAYOUT = (
    XML_DECL + f'<p:sldLayout {P_NS} type="obj" preserve="1"><p:cSld name="タイトルとコンテンツ"><p:spTree>{GROUP_PROPS}'
    + _placeholder(2, "Title 1", '<p:ph type="title"/>', box=TITLE_BOX)
    + _placeholder(3, "Content Placeholder 2", '<p:ph idx="1"/>', box=BODY_BOX)
    + "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>"
)
NOTES_MASTER = (
    XML_DECL + f"<p:notesMaster {P_NS}><p:cSld><p:spTree>{GROUP_PROPS}"
    + _placeholder(2, "Slide Image Placeholder 1", '<p:ph type="sldImg" idx="2"/>', box=NOTES_IMAGE_BOX)
    + _placeholder(3, "Notes Placeholder 2", '<p:ph type="body" idx="1"/>', box=NOTES_BODY_BOX)
    + '</p:spTree></p:cSld><p:clrMap bg1="lt1" tx1="dk1" bg2="lt2" tx2="dk2" accent1="accent1" accent2="accent2" '
    'accent3="accent3" accent4="accent4" accent5="accent5" accent6="accent6" hlink="hlink" folHlink="folHlink"/>'
    "</p:notesMaster>"
)


def _paragraphs(rng: random.Random, texts) -> str:
    """Text paragraphs, each as one or two runs (a run boundary may fall inside a word)."""
    out = []
    for text in texts:
        cut = rng.randint(1, len(text) - 1) if len(text) > 1 and rng.random() < 0.3 else len(text)
        runs = "".join(
            f'<a:r><a:rPr lang="ja-JP" altLang="en-US" dirty="0"/><a:t>{xml_escape(piece)}</a:t></a:r>'
            for piece in (text[:cut], text[cut:])
            if piece
        )
        out.append(f"<a:p>{runs}</a:p>")
    return "".join(out)


def _texts(rng: random.Random, n: int):
    out = []
    for _ in range(n):
        if rng.random() < 0.6:
            out.append(vocab.ja_line(rng, rng.randint(6, 50)))
        else:
            out.append(vocab.en_line(rng, rng.randint(10, 80)))
        if rng.random() < 0.004:
            out[-1] = vocab.with_rare_word(rng, out[-1])
    return out


def _add(expected: dict, texts) -> None:
    for text in texts:
        vocab.add_counts(expected, vocab.count_keywords(text))


def _slide(rng: random.Random, number: int, expected: dict, picture: bool):
    """A slide's XML: a title, a body, sometimes a table and a picture."""
    title = _texts(rng, 1)
    body = _texts(rng, rng.randint(2, 9))
    _add(expected, title + body)
    shapes = [
        _placeholder(2, "タイトル 1", '<p:ph type="title"/>', _paragraphs(rng, title), TITLE_BOX),
        _placeholder(3, "コンテンツ プレースホルダー 2", '<p:ph idx="1"/>', _paragraphs(rng, body), BODY_BOX),
    ]
    if rng.random() < 0.2:
        rows = []
        for _ in range(rng.randint(2, 5)):
            cells = _texts(rng, 3)
            _add(expected, cells)
            rows.append(
                '<a:tr h="370840">'
                + "".join(f"<a:tc><a:txBody><a:bodyPr/><a:lstStyle/>{_paragraphs(rng, [c])}</a:txBody><a:tcPr/></a:tc>" for c in cells)
                + "</a:tr>"
            )
        shapes.append(
            '<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id="4" name="表 3"/><p:cNvGraphicFramePr>'
            '<a:graphicFrameLocks noGrp="1"/></p:cNvGraphicFramePr><p:nvPr/></p:nvGraphicFramePr>'
            '<p:xfrm><a:off x="838200" y="4000000"/><a:ext cx="8128000" cy="1483360"/></p:xfrm><a:graphic>'
            '<a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/table"><a:tbl><a:tblPr firstRow="1"/>'
            '<a:tblGrid><a:gridCol w="2709333"/><a:gridCol w="2709333"/><a:gridCol w="2709334"/></a:tblGrid>'
            + "".join(rows)
            + "</a:tbl></a:graphicData></a:graphic></p:graphicFrame>"
        )
    if picture:
        shapes.append(
            '<p:pic><p:nvPicPr><p:cNvPr id="5" name="図 4"/><p:cNvPicPr><a:picLocks noChangeAspect="1"/></p:cNvPicPr>'
            '<p:nvPr/></p:nvPicPr><p:blipFill><a:blip r:embed="rId3"/><a:stretch><a:fillRect/></a:stretch></p:blipFill>'
            '<p:spPr><a:xfrm><a:off x="7000000" y="1500000"/><a:ext cx="3000000" cy="2000000"/></a:xfrm>'
            '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></p:spPr></p:pic>'
        )
    return (
        XML_DECL + f"<p:sld {P_NS}><p:cSld><p:spTree>{GROUP_PROPS}" + "".join(shapes)
        + "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>"
    )


def _notes(rng: random.Random, expected: dict) -> str:
    texts = _texts(rng, rng.randint(1, 4))
    _add(expected, texts)
    return (
        XML_DECL + f"<p:notes {P_NS}><p:cSld><p:spTree>{GROUP_PROPS}"
        + _placeholder(2, "スライド イメージ プレースホルダー 1", '<p:ph type="sldImg"/>', box=NOTES_IMAGE_BOX)
        + _placeholder(3, "ノート プレースホルダー 2", '<p:ph type="body" idx="1"/>', _paragraphs(rng, texts), NOTES_BODY_BOX)
        + "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:notes>"
    )


def _picture(rng: random.Random) -> bytes:
    """Bytes standing for a picture: a PNG signature and incompressible data."""
    return b"\x89PNG\r\n\x1a\n" + rng.randbytes(rng.randint(4 * 1024, 24 * 1024))


def _one_pptx(rng: random.Random, path: str, n_slides: int):
    expected = {k: 0 for k in vocab.KEYWORDS}
    hidden = {k: 0 for k in vocab.KEYWORDS}
    entries = []
    content = [
        XML_DECL + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/><Default Extension="png" ContentType="image/png"/>'
        f'<Override PartName="/ppt/presentation.xml" ContentType="{CT}.presentation.main+xml"/>'
        f'<Override PartName="/ppt/slideMasters/slideMaster1.xml" ContentType="{CT}.slideMaster+xml"/>'
        f'<Override PartName="/ppt/slideLayouts/slideLayout1.xml" ContentType="{CT}.slideLayout+xml"/>'
        f'<Override PartName="/ppt/notesMasters/notesMaster1.xml" ContentType="{CT}.notesMaster+xml"/>'
        f'<Override PartName="/ppt/commentAuthors.xml" ContentType="{CT}.commentAuthors+xml"/>'
        '<Override PartName="/ppt/theme/theme1.xml" ContentType="application/vnd.openxmlformats-officedocument.theme+xml"/>'
        '<Override PartName="/ppt/theme/theme2.xml" ContentType="application/vnd.openxmlformats-officedocument.theme+xml"/>'
    ]
    slide_ids = []
    pres_rels = [("slideMaster", "slideMasters/slideMaster1.xml"), ("notesMaster", "notesMasters/notesMaster1.xml")]
    comment_parts = 0
    for n in range(1, n_slides + 1):
        picture = rng.random() < 0.1
        entries.append((f"ppt/slides/slide{n}.xml", _slide(rng, n, expected, picture)))
        content.append(f'<Override PartName="/ppt/slides/slide{n}.xml" ContentType="{CT}.slide+xml"/>')
        rels = [("slideLayout", "../slideLayouts/slideLayout1.xml"), ("notesSlide", f"../notesSlides/notesSlide{n}.xml")]
        if picture:
            entries.append((f"ppt/media/image{n}.png", _picture(rng)))
            rels.append(("image", f"../media/image{n}.png"))
        if rng.random() < 0.05:
            comment_parts += 1
            texts = _texts(rng, rng.randint(1, 3))
            # Searched as one place, the comment part's texts join without separators.
            joined = "".join(texts)
            vocab.add_counts(expected, vocab.count_keywords(joined))
            vocab.add_counts(hidden, vocab.count_keywords(joined))
            cms = "".join(
                f'<p:cm authorId="0" dt="2024-04-02T10:00:00.000" idx="{i + 1}"><p:pos x="10" y="10"/>'
                f"<p:text>{xml_escape(t)}</p:text></p:cm>"
                for i, t in enumerate(texts)
            )
            entries.append((f"ppt/comments/comment{n}.xml", XML_DECL + f"<p:cmLst {P_NS}>{cms}</p:cmLst>"))
            content.append(f'<Override PartName="/ppt/comments/comment{n}.xml" ContentType="{CT}.comments+xml"/>')
            rels.append(("comments", f"../comments/comment{n}.xml"))
        entries.append((f"ppt/slides/_rels/slide{n}.xml.rels", _rels(*rels)))
        entries.append((f"ppt/notesSlides/notesSlide{n}.xml", _notes(rng, expected)))
        entries.append(
            (
                f"ppt/notesSlides/_rels/notesSlide{n}.xml.rels",
                _rels(("notesMaster", "../notesMasters/notesMaster1.xml"), ("slide", f"../slides/slide{n}.xml")),
            )
        )
        content.append(f'<Override PartName="/ppt/notesSlides/notesSlide{n}.xml" ContentType="{CT}.notesSlide+xml"/>')
        pres_rels.append(("slide", f"slides/slide{n}.xml"))
        slide_ids.append(f'<p:sldId id="{255 + n}" r:id="rId{len(pres_rels)}"/>')
    pres_rels += [("theme", "theme/theme1.xml"), ("commentAuthors", "commentAuthors.xml")]
    content.append("</Types>")
    presentation = (
        XML_DECL + f'<p:presentation {P_NS} saveSubsetFonts="1">'
        '<p:sldMasterIdLst><p:sldMasterId id="2147483648" r:id="rId1"/></p:sldMasterIdLst>'
        '<p:notesMasterIdLst><p:notesMasterId r:id="rId2"/></p:notesMasterIdLst>'
        "<p:sldIdLst>" + "".join(slide_ids) + "</p:sldIdLst>"
        '<p:sldSz cx="12192000" cy="6858000"/><p:notesSz cx="6858000" cy="9144000"/><p:defaultTextStyle/></p:presentation>'
    )
    head = [
        ("[Content_Types].xml", "".join(content)),
        ("_rels/.rels", _rels(("officeDocument", "ppt/presentation.xml"))),
        ("ppt/presentation.xml", presentation),
        ("ppt/_rels/presentation.xml.rels", _rels(*pres_rels)),
        ("ppt/slideMasters/slideMaster1.xml", MASTER),
        ("ppt/slideMasters/_rels/slideMaster1.xml.rels", _rels(("slideLayout", "../slideLayouts/slideLayout1.xml"), ("theme", "../theme/theme1.xml"))),
        ("ppt/slideLayouts/slideLayout1.xml", LAYOUT),
        ("ppt/slideLayouts/_rels/slideLayout1.xml.rels", _rels(("slideMaster", "../slideMasters/slideMaster1.xml"))),
        ("ppt/notesMasters/notesMaster1.xml", NOTES_MASTER),
        ("ppt/notesMasters/_rels/notesMaster1.xml.rels", _rels(("theme", "../theme/theme2.xml"))),
        ("ppt/theme/theme1.xml", THEME),
        ("ppt/theme/theme2.xml", THEME),
        (
            "ppt/commentAuthors.xml",
            XML_DECL + f'<p:cmAuthorLst {P_NS}><p:cmAuthor id="0" name="佐藤 花子" initials="佐" lastIdx="3" clrIdx="0"/></p:cmAuthorLst>',
        ),
    ]
    return write_zip(path, head + entries), expected, hidden


def write_pptx(rng: random.Random, root: str, folder: str, budget: int) -> FormatStats:
    """Writes about `budget` bytes of PPTX files under root/folder."""
    stats = FormatStats("pptx", folder)
    namer = Namer(rng, "pptx")
    first = True
    while stats.bytes < budget:
        # A slide with its notes takes about 3 KB once compressed, pictures aside.
        if first:
            slides = max(10, min(2000, budget // 10 // 5000))
            first = False
        else:
            slides = size_between(rng, 3, max(6, min(300, budget // 30 // 5000)))
        slides = min(slides, max(3, (budget - stats.bytes) // 5000))
        size, expected, hidden = _one_pptx(rng, f"{root}/{folder}/{namer.next()}", slides)
        stats.add_file(size)
        vocab.add_counts(stats.expected, expected)
        vocab.add_counts(stats.hidden, hidden)
    return stats
