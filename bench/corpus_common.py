# Helpers shared by the corpus writers: file naming, per-format statistics, deterministic ZIP.
"""File names, statistics and a deterministic ZIP writer for the benchmark corpus."""

import os
import random
import zipfile

import vocab

# A fixed time stamp for every ZIP entry, so that the same seed gives the same bytes.
ZIP_TIME = (2024, 4, 1, 9, 0, 0)


class FormatStats:
    """What one format's writer produced: files, bytes and keyword occurrences.

    `expected` counts every occurrence that the program should find; `hidden` the part of it
    that lies where the comparison tools do not look (comments, PDF annotations)."""

    def __init__(self, name: str, folder: str):
        self.name = name
        self.folder = folder
        self.files = 0
        self.bytes = 0
        self.largest = 0
        self.expected = {k: 0 for k in vocab.KEYWORDS}
        self.hidden = {k: 0 for k in vocab.KEYWORDS}
        self.extra = {}

    def add_file(self, size: int) -> None:
        self.files += 1
        self.bytes += size
        self.largest = max(self.largest, size)

    def as_dict(self) -> dict:
        d = {
            "folder": self.folder,
            "files": self.files,
            "bytes": self.bytes,
            "largest": self.largest,
            "expected": self.expected,
            "hidden": self.hidden,
        }
        d.update(self.extra)
        return d


class Namer:
    """Relative paths in a small tree of department and year folders, Japanese and ASCII."""

    def __init__(self, rng: random.Random, ext: str):
        self.rng = rng
        self.ext = ext
        self.n = 0

    def next(self) -> str:
        self.n += 1
        rng = self.rng
        parts = [rng.choice(vocab.JA_FOLDERS)]
        if rng.random() < 0.7:
            parts.append(rng.choice(vocab.YEARS))
        if rng.random() < 0.3:
            parts.append("archive")
        stems = vocab.JA_FILE_STEMS if rng.random() < 0.6 else vocab.EN_FILE_STEMS
        parts.append(f"{rng.choice(stems)}_{self.n:05d}.{self.ext}")
        return os.path.join(*parts)


def write_file(root: str, relative: str, data: bytes) -> int:
    """Writes `data` at root/relative (creating folders) and gives its size."""
    path = os.path.join(root, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    return len(data)


def write_zip(path: str, entries) -> int:
    """Writes a deflated ZIP archive of (name, bytes) entries in order; gives its size."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with zipfile.ZipFile(path, "w") as archive:
        for name, data in entries:
            info = zipfile.ZipInfo(name, date_time=ZIP_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            if isinstance(data, str):
                data = data.encode("utf-8")
            archive.writestr(info, data, compresslevel=6)
    return os.path.getsize(path)


def xml_escape(text: str) -> str:
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def size_between(rng: random.Random, low: int, high: int) -> int:
    """A size spread evenly on a log scale between `low` and `high` bytes."""
    if high <= low:
        return low
    return int(low * (high / low) ** rng.random())
