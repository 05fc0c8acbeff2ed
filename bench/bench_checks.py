# Hit-count checks: quorvane-cli's rows and counts against the manifest and the other tools.
"""Checks that quorvane-cli counts what the corpus holds and what the other tools count.

- every format: the occurrences in quorvane-cli's rows equal the occurrences written
  (manifest.json);
- text: the number of rows equals the number of matching lines that ripgrep reports (UTF-8,
  and CP932 through `-E shift_jis`);
- PDF: the pages with a row are the pages whose MuPDF text (`mutool draw -F txt`) holds the
  keyword plus the pages where only an annotation does; occurrences match MuPDF's and
  poppler's (`pdftotext`) text less the annotations;
- DOCX, XLSX, PPTX: the occurrences equal those in docx2txt's, xlsx2csv's and the
  unzip/sed text, less those in comments (which these tools do not read);
- the run with several search threads gives the same CSV as the run with one."""

import csv
import os
import re
import subprocess
import tempfile


class Check:
    def __init__(self, name: str, ok: bool, detail: str):
        self.name = name
        self.ok = ok
        self.detail = detail


def run_cli(cli: str, folder: str, keyword: str, threads: int, mode: str = "AND") -> list:
    """quorvane-cli's rows (lists of the seven fields) for one search."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "hits.csv")
        env = dict(os.environ, QUORVANE_THREADS=str(threads))
        subprocess.run(
            [cli, "-q", "--no-cache", "-m", mode, "-k", keyword, "-o", out, folder],
            env=env,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
            check=False,
        )
        if not os.path.exists(out):
            return []
        with open(out, encoding="utf-8", newline="") as f:
            return list(csv.reader(f))[2:]


def _files(folder: str, ext: str) -> list:
    found = []
    for base, _, names in os.walk(folder):
        found.extend(os.path.join(base, n) for n in names if n.lower().endswith(ext))
    return sorted(found)


def _output(argv: list) -> str:
    done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False)
    return done.stdout.decode("utf-8", errors="replace")


def _rg_lines(folder: str, keyword: str, encoding: str) -> int:
    argv = ["rg", "-F", "-c", "--no-ignore", "--no-messages"]
    if encoding:
        argv += ["-E", encoding]
    total = 0
    for line in _output(argv + ["--", keyword, folder]).splitlines():
        total += int(line.rsplit(":", 1)[1])
    return total


def _pdf_pages(path: str, tool: str) -> list:
    """The text of each page of a PDF as MuPDF or poppler extracts it."""
    if tool == "mutool":
        text = _output(["mutool", "draw", "-q", "-F", "txt", path])
    else:
        text = _output(["pdftotext", "-q", "-enc", "UTF-8", path, "-"])
    pages = text.split("\f")
    return pages[:-1] if pages and not pages[-1].strip() else pages


def _office_text(path: str, ext: str) -> str:
    if ext == ".docx":
        return _output(["docx2txt", path, "-"])
    if ext == ".xlsx":
        return _output(["xlsx2csv", "-a", path])
    xml = _output(["unzip", "-p", path, "ppt/slides/slide*.xml", "ppt/notesSlides/notesSlide*.xml"])
    return re.sub(r"<[^>]*>", "", xml.replace("</a:p>", "\n"))


def _row_total(rows: list) -> int:
    return sum(int(r[3]) for r in rows)


def run_checks(cli: str, corpus: str, manifest: dict, threads: int, log) -> list:
    """All checks, in order; `log` gets a line per step."""
    keywords = manifest["keywords"]
    formats = manifest["formats"]
    checks = []
    ours = {}
    for fmt, info in formats.items():
        folder = os.path.join(corpus, info["folder"])
        for name, word in keywords.items():
            rows = run_cli(cli, folder, word, threads)
            ours[(fmt, name)] = rows
            expected = info["expected"][name]
            got = _row_total(rows)
            checks.append(Check(f"{fmt} {word}: occurrences = written", got == expected, f"{got} vs {expected}"))
        log(f"  checked {fmt} against the manifest")

    for fmt, encoding, label in (("text_utf8", None, "rg -F -c"), ("text_cp932", "shift_jis", "rg -E shift_jis -F -c")):
        folder = os.path.join(corpus, formats[fmt]["folder"])
        for name, word in keywords.items():
            lines = _rg_lines(folder, word, encoding)
            rows = len(ours[(fmt, name)])
            checks.append(Check(f"{fmt} {word}: rows = {label} lines", rows == lines, f"{rows} vs {lines}"))
    log("  checked the text files against ripgrep")

    pdf = formats["pdf"]
    folder = os.path.join(corpus, pdf["folder"])
    annotations = pdf.get("annotations", {})
    expected_pages = {name: set() for name in keywords}
    occurrences = {tool: {name: 0 for name in keywords} for tool in ("mutool", "pdftotext")}
    agree_pages = {name: True for name in keywords}
    for path in _files(folder, ".pdf"):
        relative = os.path.relpath(path, corpus)
        notes = annotations.get(relative, {})
        mupdf = _pdf_pages(path, "mutool")
        poppler = _pdf_pages(path, "pdftotext")
        for name, word in keywords.items():
            for number, text in enumerate(mupdf, start=1):
                occurrences["mutool"][name] += text.count(word)
                if word in text or any(word in note for note in notes.get(str(number), [])):
                    expected_pages[name].add((os.path.normpath(path), str(number)))
            for number, text in enumerate(poppler, start=1):
                occurrences["pdftotext"][name] += text.count(word)
                if (word in text) != (word in (mupdf[number - 1] if number <= len(mupdf) else "")):
                    agree_pages[name] = False
    for name, word in keywords.items():
        rows = ours[("pdf", name)]
        pages = {(os.path.normpath(r[6]), r[2]) for r in rows}
        checks.append(
            Check(
                f"pdf {word}: pages with rows = pages whose MuPDF text or notes hold it",
                pages == expected_pages[name] and len(pages) == len(rows),
                f"{len(pages)} vs {len(expected_pages[name])}",
            )
        )
        visible = _row_total(rows) - pdf["hidden"][name]
        for tool in ("mutool", "pdftotext"):
            got = occurrences[tool][name]
            checks.append(Check(f"pdf {word}: occurrences less notes = {tool}", visible == got, f"{visible} vs {got}"))
        checks.append(Check(f"pdf {word}: poppler and MuPDF find it on the same pages", agree_pages[name], ""))
    log("  checked the PDF files against mutool and pdftotext")

    for fmt, ext, tool in (("docx", ".docx", "docx2txt"), ("xlsx", ".xlsx", "xlsx2csv"), ("pptx", ".pptx", "unzip|sed")):
        info = formats[fmt]
        counts = {name: 0 for name in keywords}
        for path in _files(os.path.join(corpus, info["folder"]), ext):
            text = _office_text(path, ext)
            for name, word in keywords.items():
                counts[name] += text.count(word)
        for name, word in keywords.items():
            visible = _row_total(ours[(fmt, name)]) - info["hidden"][name]
            checks.append(
                Check(f"{fmt} {word}: occurrences less comments = {tool}", visible == counts[name], f"{visible} vs {counts[name]}")
            )
        log(f"  checked the {fmt} files against {tool}")

    word = keywords["common_ja"]
    one = run_cli(cli, corpus, word, 1)
    several = run_cli(cli, corpus, word, threads)
    checks.append(
        Check(
            f"whole corpus {word}: {threads} threads give the rows of 1 thread",
            one == several and len(one) > 0,
            f"{len(several)} vs {len(one)} rows",
        )
    )
    multi = " ".join(manifest["multi_keywords"])
    one = run_cli(cli, corpus, multi, 1)
    several = run_cli(cli, corpus, multi, threads)
    checks.append(
        Check(f"whole corpus '{multi}' AND: {threads} threads give the rows of 1 thread", one == several, f"{len(several)} vs {len(one)} rows")
    )
    log("  checked the several-thread runs against the one-thread runs")
    return checks
