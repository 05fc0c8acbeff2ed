# Plain-text part of the benchmark corpus: TXT, CSV, MD, HTML and XML files in UTF-8 or CP932.
"""Plain-text files with short and long lines, Japanese and ASCII, in UTF-8 or CP932."""

import random

import vocab
from corpus_common import FormatStats, Namer, size_between, write_file

EXTS = ["txt", "txt", "txt", "csv", "md", "html", "xml"]


def _long_line(rng: random.Random, pool: vocab.LinePool, chars: int) -> str:
    """One long line: pool lines joined until about `chars` characters (a wide CSV row, a
    minified page, a log line with a payload)."""
    pieces = []
    total = 0
    while total < chars:
        lines, _ = pool.draw(rng, 64)
        for line in lines:
            pieces.append(line)
            total += len(line) + 1
            if total >= chars:
                break
    return ("、" if rng.random() < 0.5 else " ").join(pieces)


def _file_lines(rng: random.Random, pool: vocab.LinePool, ext: str, target_chars: int, big_lines: bool,
                xml_encoding: str):
    """The lines of one file, about `target_chars` characters in all."""
    out = []
    total = 0
    row = 0
    while total < target_chars:
        if big_lines and rng.random() < 0.02:
            line = _long_line(rng, pool, size_between(rng, 20_000, min(2_000_000, max(20_001, target_chars // 3))))
            out.append(line)
            total += len(line) + 1
            continue
        if rng.random() < 0.03:
            line = _long_line(rng, pool, rng.randint(200, 4000))
            out.append(line)
            total += len(line) + 1
            continue
        lines, _ = pool.draw(rng, 256)
        for line in lines:
            if ext == "csv":
                row += 1
                line = f'{row},2024-{rng.randint(1, 12):02d}-{rng.randint(1, 28):02d},"{line}",{rng.randint(0, 99999)}'
            elif ext == "html":
                line = f"<p>{line}</p>"
            elif ext == "xml":
                line = f"  <item id=\"{row}\">{line}</item>"
                row += 1
            elif ext == "md" and rng.random() < 0.1:
                line = "## " + line
            elif rng.random() < 0.05:
                line = ""
            out.append(line)
            total += len(line) + 1
            if total >= target_chars:
                break
    if ext == "html":
        out = ["<!DOCTYPE html>", "<html><body>"] + out + ["</body></html>"]
    elif ext == "xml":
        out = [f'<?xml version="1.0" encoding="{xml_encoding}"?>', "<items>"] + out + ["</items>"]
    return out


def write_text(rng: random.Random, root: str, folder: str, budget: int, encoding: str) -> FormatStats:
    """Writes about `budget` bytes of text files under root/folder in `encoding` ("utf-8" or
    "cp932")."""
    name = "text_utf8" if encoding == "utf-8" else "text_cp932"
    stats = FormatStats(name, folder)
    pool = vocab.LinePool(rng, 20_000, vocab.mixed_line)
    namer = Namer(rng, "txt")
    # Japanese text takes about two bytes a character in CP932 and nearly three in UTF-8.
    bytes_per_char = 2.2 if encoding == "utf-8" else 1.6
    largest_target = max(64 * 1024, min(48 * 1024 * 1024, budget // 12))
    first = True
    while stats.bytes < budget:
        ext = rng.choice(EXTS)
        namer.ext = ext
        if first:
            target = largest_target  # one large file, as a log or an export would be
            first = False
        else:
            target = size_between(rng, 1024, max(2048, min(4 * 1024 * 1024, budget // 40)))
        target = min(target, max(1024, budget - stats.bytes))
        lines = _file_lines(rng, pool, ext, int(target / bytes_per_char), big_lines=rng.random() < 0.1,
                            xml_encoding="UTF-8" if encoding == "utf-8" else "Shift_JIS")
        eol = "\r\n" if rng.random() < 0.2 else "\n"
        text = eol.join(lines) + eol
        data = text.encode(encoding)
        if encoding == "utf-8" and rng.random() < 0.05:
            data = b"\xef\xbb\xbf" + data
        stats.add_file(write_file(root, f"{folder}/{namer.next()}", data))
        vocab.add_counts(stats.expected, vocab.count_keywords(text))
    return stats
