#!/usr/bin/env python3
# Times quorvane-cli against ripgrep, pdfgrep, mutool, docx2txt, xlsx2csv on one corpus, in one run.
"""Benchmark driver (run through bench/run.sh).

    bench.py --cli PATH --corpus DIR [--runs N] [--min-seconds S] [--warmup N] [--threads N]
             [--poll-bench PATH] [--results DIR] [--no-checks] [--only TEXT]

Times each comparison with hyperfine (all its commands side by side, taking turns run by run;
median of at least --runs rounds after --warmup runs, and of more rounds, up to MAX_RUNS, while
the comparison's timed runs add up to less than --min-seconds: a comparison of short runs gets
enough of them that one disturbed round moves its median little), measures each command's peak memory once with /usr/bin/time -f %M,
checks the hit counts (bench_checks.py), runs the window's row-insertion harness when given,
prints one table of ratios (ours ÷ theirs) with the peak memory, and writes everything to
<results>/<date>-<size>MB.md. With --only, only the comparisons whose corpus name holds TEXT
are timed (no checks, memory of those only, no window harness), written to
<results>/<date>-<size>MB-<TEXT>.md."""

import argparse
import datetime
import json
import os
import platform
import shlex
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import bench_checks  # noqa: E402
import bench_report  # noqa: E402

MIB = 1024 * 1024
# The most rounds a comparison gets while its runs are short (see --min-seconds).
MAX_RUNS = 40


class Command:
    """One timed command: its label, its bash text, and for ours the folder it reads."""

    def __init__(self, label: str, shell: str, ours_folder: str = None):
        self.label = label
        self.shell = shell
        self.ours_folder = ours_folder
        self.median = self.cpu = None
        self.runs = 0
        self.peak_kib = None
        self.bad_exits = []  # exit statuses other than 0 (hits) and 1 (no hits) seen while timing


class Case:
    """Commands timed side by side, and the ratios taken between them."""

    def __init__(self, corpus: str, keyword: str, commands: list, ratios: list):
        self.corpus = corpus
        self.keyword = keyword
        self.commands = commands
        # (numerator label, denominator label, target maximum of the ratio or None, what the target says)
        self.ratios = ratios

    def command(self, label: str) -> Command:
        return next(c for c in self.commands if c.label == label)


def q(text: str) -> str:
    return shlex.quote(text)


def build_cases(cli: str, corpus: str, manifest: dict, threads: int) -> list:
    kw = manifest["keywords"]
    fmt = manifest["formats"]

    def folder(name):
        return os.path.join(corpus, fmt[name]["folder"])

    def ours(path, word, n, mode="AND"):
        return Command(
            f"quorvane-cli {n} thread{'s' if n > 1 else ''}" + (f" {mode}" if " " in word else ""),
            f"QUORVANE_THREADS={n} {q(cli)} -q --no-cache -m {mode} -k {q(word)} {q(path)}",
            path,
        )

    def loop(path, ext, body):
        return f"find {q(path)} -name '*.{ext}' -print0 | while IFS= read -r -d '' f; do {body}; done"

    one = f"quorvane-cli 1 thread"
    several = f"quorvane-cli {threads} threads"
    cases = []

    text = folder("text_utf8")
    for name in ("common_ja", "rare_en", "absent_ja"):
        w = kw[name]
        cases.append(
            Case(
                "text UTF-8",
                w,
                [
                    ours(text, w, 1),
                    ours(text, w, threads),
                    Command("rg -F -c -j1", f"rg -F -c -j1 --no-ignore -- {q(w)} {q(text)}"),
                    Command("rg -F -c", f"rg -F -c --no-ignore -- {q(w)} {q(text)}"),
                ],
                [(one, "rg -F -c -j1", 1.5, "≤ 1.5"), (several, "rg -F -c", None, "")],
            )
        )
    sjis = folder("text_cp932")
    for name in ("common_ja", "rare_ja", "absent_en"):
        w = kw[name]
        cases.append(
            Case(
                "text CP932",
                w,
                [
                    ours(sjis, w, 1),
                    ours(sjis, w, threads),
                    Command("rg -E shift_jis -F -c -j1", f"rg -E shift_jis -F -c -j1 --no-ignore -- {q(w)} {q(sjis)}"),
                    Command("rg -E shift_jis -F -c", f"rg -E shift_jis -F -c --no-ignore -- {q(w)} {q(sjis)}"),
                ],
                [(one, "rg -E shift_jis -F -c -j1", 2.0, "≤ 2"), (several, "rg -E shift_jis -F -c", None, "")],
            )
        )
    w = kw["common_ja"]
    pdf = folder("pdf")
    cases.append(
        Case(
            "PDF",
            w,
            [
                ours(pdf, w, 1),
                ours(pdf, w, threads),
                Command("pdfgrep -c", f"pdfgrep -r -c -- {q(w)} {q(pdf)}"),
                Command("mutool draw -F txt", f"find {q(pdf)} -name '*.pdf' -exec mutool draw -q -F txt -o /dev/null {{}} +"),
            ],
            [
                (one, "pdfgrep -c", 1.0, "≤ 1"),
                (one, "mutool draw -F txt", 1.2, "≤ 1.2"),
                (several, "pdfgrep -c", 1 / 1.7, "≤ 0.59 (1.7× faster)"),
                (several, one, 1 / 1.7, "≤ 0.59 (1.7× faster)"),
            ],
        )
    )
    office = (
        ("docx", "DOCX", "docx2txt | grep -c", lambda p: loop(p, "docx", f'docx2txt "$f" - | grep -c -F -- {q(w)}')),
        ("xlsx", "XLSX", "xlsx2csv -a | grep -c", lambda p: loop(p, "xlsx", f'xlsx2csv -a "$f" | grep -c -F -- {q(w)}')),
        (
            "pptx",
            "PPTX",
            "unzip -p | sed | grep -c",
            lambda p: loop(
                p,
                "pptx",
                "unzip -p \"$f\" 'ppt/slides/slide*.xml' 'ppt/notesSlides/notesSlide*.xml' | "
                f"sed -e 's#</a:p>#\\n#g' -e 's/<[^>]*>//g' | grep -c -F -- {q(w)}",
            ),
        ),
    )
    for name, title, label, make in office:
        path = folder(name)
        cases.append(
            Case(
                title,
                w,
                [ours(path, w, 1), ours(path, w, threads), Command(label, make(path))],
                [(one, label, 0.1, "≤ 0.1 (10× faster)"), (several, one, 1 / 1.7, "≤ 0.59 (1.7× faster)")],
            )
        )
    # OpenDocument copies of the Office files (make_converted.py), when the corpus has them: our reader
    # against the text extraction a user would otherwise pipe to grep.
    converted = manifest.get("converted", {})

    def content_xml(ext):
        return lambda p: loop(
            p,
            ext,
            f"unzip -p \"$f\" content.xml | sed -e 's#</text:p>#\\n#g' -e 's/<[^>]*>//g' | grep -c -F -- {q(w)}",
        )

    open_document = (
        ("odt", "ODT", "odt2txt | grep -c", lambda p: loop(p, "odt", f'odt2txt "$f" | grep -c -F -- {q(w)}')),
        ("ods", "ODS", "unzip -p | sed | grep -c", content_xml("ods")),
        ("odp", "ODP", "unzip -p | sed | grep -c", content_xml("odp")),
    )
    for name, title, label, make in open_document:
        if name not in converted:
            continue
        path = os.path.join(corpus, converted[name]["folder"])
        mine = Command(one, f"QUORVANE_THREADS=1 {q(cli)} -q --no-cache --formats {name} -k {q(w)} {q(path)}", path)
        cases.append(Case(title, w, [mine, Command(label, make(path))], [(one, label, 0.1, "≤ 0.1 (10× faster)")]))

    # Office 97-2003 copies, against catdoc's extractors piped to grep.
    legacy = (
        ("doc", "DOC", "catdoc | grep -c"),
        ("xls", "XLS", "xls2csv | grep -c"),
        ("ppt", "PPT", "catppt | grep -c"),
    )
    for name, title, label in legacy:
        if name not in converted:
            continue
        path = os.path.join(corpus, converted[name]["folder"])
        tool = label.split()[0]
        mine = Command(one, f"QUORVANE_THREADS=1 {q(cli)} -q --no-cache --formats {name} -k {q(w)} {q(path)}", path)
        theirs = Command(label, loop(path, name, f'{tool} -d utf-8 "$f" | grep -c -F -- {q(w)}'))
        cases.append(Case(title, w, [mine, theirs], [(one, label, 1 / 3, "≤ 0.33 (3× faster)")]))

    # The matching options: a katakana keyword (which the kana fold changes) searched exactly and
    # with all three options on, on one thread, in each format's folder.
    folded_word = kw["rare_ja"]
    for name, title, target in (
        ("text_utf8", "text UTF-8", 2.0),
        ("text_cp932", "text CP932", 1.5),
        ("pdf", "PDF", 1.2),
        ("docx", "DOCX", 1.2),
        ("xlsx", "XLSX", 1.2),
        ("pptx", "PPTX", 1.2),
    ):
        path = folder(name)
        exact = ours(path, folded_word, 1)
        folded = Command(
            "quorvane-cli 1 thread, all options",
            f"QUORVANE_THREADS=1 {q(cli)} -q --no-cache -i --ignore-width --ignore-kana -k {q(folded_word)} {q(path)}",
            path,
        )
        cases.append(
            Case(f"{title} (options)", folded_word, [exact, folded], [(folded.label, exact.label, target, f"≤ {target:g}")])
        )

    multi = " ".join(manifest["multi_keywords"])
    three = ours(corpus, multi, 1)
    cases.append(
        Case(
            "whole corpus",
            f"{w} / {multi}",
            [ours(corpus, w, 1), three, ours(corpus, w, threads)],
            [(three.label, one, 1.3, "≤ 1.3"), (several, one, 1 / 1.7, "≤ 0.59 (1.7× faster)")],
        )
    )
    return cases


def time_case(case: Case, runs: int, warmup: int, min_seconds: float = 0.0) -> None:
    """Times the case's commands side by side with hyperfine; fills median and CPU time.

    The commands take turns: each round runs every command once (hyperfine --runs 1), so a
    change in the machine's load during the case weighs on all of them alike instead of on
    whichever command's block of runs it falls into. The warm-up runs come before the first
    round. After `runs` rounds, more follow (up to MAX_RUNS) while the timed runs add up to
    less than `min_seconds`. Median of the rounds' wall-clock times, and of their user +
    system times."""
    times = [[] for _ in case.commands]
    cpus = [[] for _ in case.commands]
    exits = [set() for _ in case.commands]
    with tempfile.TemporaryDirectory() as tmp:
        export = os.path.join(tmp, "times.json")
        round_number = 0
        timed = 0.0
        while round_number < runs or (timed < min_seconds and round_number < MAX_RUNS):
            argv = ["hyperfine", "--shell=bash", "-i", "--style", "basic", "--runs", "1"]
            argv += ["--warmup", str(warmup if round_number == 0 else 0), "--export-json", export]
            for command in case.commands:
                argv += ["-n", f"{case.corpus} {case.keyword}: {command.label}", command.shell]
            subprocess.run(argv, check=True, stdout=sys.stderr)
            with open(export, encoding="utf-8") as f:
                results = json.load(f)["results"]
            for i, result in enumerate(results):
                times[i].append(result["median"])
                cpus[i].append(result["user"] + result["system"])
                exits[i].update(result.get("exit_codes", []))
                timed += result["median"]
            round_number += 1
    for i, command in enumerate(case.commands):
        command.median = statistics.median(times[i])
        command.cpu = statistics.median(cpus[i])
        command.bad_exits = sorted(code for code in exits[i] if code not in (0, 1))
        command.runs = len(times[i])


def peak_memory(command: Command) -> None:
    """The command's peak resident memory in KiB, from one run under /usr/bin/time."""
    with tempfile.NamedTemporaryFile("r") as out:
        subprocess.run(
            ["/usr/bin/time", "-f", "%M", "-o", out.name, "bash", "-c", command.shell],
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
            check=False,
        )
        lines = out.read().split()
    command.peak_kib = int(lines[-1]) if lines and lines[-1].isdigit() else None


def run_poll_bench(path: str) -> dict:
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    done = subprocess.run([path], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False, timeout=600)
    for line in reversed(done.stdout.decode().splitlines()):
        if line.startswith("{"):
            return json.loads(line)
    return {}


def tool_versions() -> dict:
    def first_line(argv):
        try:
            done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=False)
            return done.stdout.decode(errors="replace").strip().splitlines()[0]
        except (OSError, IndexError):
            return "?"

    return {
        "ripgrep": first_line(["rg", "--version"]),
        "pdfgrep": first_line(["pdfgrep", "--version"]),
        "mutool": first_line(["mutool", "-v"]),
        "xlsx2csv": first_line(["xlsx2csv", "--version"]),
        "hyperfine": first_line(["hyperfine", "--version"]),
    }


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--min-seconds", type=float, default=20.0)
    parser.add_argument("--warmup", type=int, default=1)
    parser.add_argument("--threads", type=int, default=max(2, os.cpu_count() or 2))
    parser.add_argument("--poll-bench", default=None)
    parser.add_argument("--results", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "results"))
    parser.add_argument("--no-checks", action="store_true")
    parser.add_argument("--only", default=None)
    args = parser.parse_args()

    corpus = os.path.abspath(args.corpus)
    cli = os.path.abspath(args.cli)
    with open(os.path.join(corpus, "manifest.json"), encoding="utf-8") as f:
        manifest = json.load(f)

    def log(text):
        print(text, file=sys.stderr, flush=True)

    context = {
        "date": datetime.datetime.now().strftime("%Y-%m-%d %H:%M"),
        "machine": f"{platform.machine()}, {os.cpu_count()} cores, {bench_report.cpu_model()}",
        "load": "%.2f %.2f %.2f" % os.getloadavg(),
        "commit": bench_report.git_commit(os.path.dirname(os.path.abspath(__file__))),
        "runs": args.runs,
        "min_seconds": args.min_seconds,
        "max_runs": MAX_RUNS,
        "warmup": args.warmup,
        "threads": args.threads,
        "versions": tool_versions(),
        "threads_option": b"QUORVANE_THREADS" in subprocess.run([cli, "--help"], stdout=subprocess.PIPE, check=False).stdout,
    }
    if not context["threads_option"]:
        log("note: quorvane-cli does not read QUORVANE_THREADS; its thread counts are its default")

    cases = build_cases(cli, corpus, manifest, args.threads)
    if args.only:
        cases = [case for case in cases if args.only in case.corpus]
        if not cases:
            log(f"no comparison's corpus holds {args.only!r}")
            return 2
    for case in cases:
        log(f"timing {case.corpus}, {case.keyword}")
        time_case(case, args.runs, args.warmup, args.min_seconds)
    # Memory hardly depends on the keyword: it is measured on the first case of each corpus.
    log("measuring peak memory")
    measured = set()
    for case in cases:
        if case.corpus in measured:
            continue
        measured.add(case.corpus)
        for command in case.commands:
            peak_memory(command)

    checks = []
    if not args.no_checks and not args.only:
        log("checking hit counts")
        checks = bench_checks.run_checks(cli, corpus, manifest, args.threads, log)

    poll = {}
    if args.poll_bench and not args.only:
        log("timing the window's row insertion")
        poll = run_poll_bench(args.poll_bench)

    context["load_end"] = "%.2f %.2f %.2f" % os.getloadavg()
    report = bench_report.Report(context, manifest, cases, checks, poll)
    print(report.terminal_table())
    os.makedirs(args.results, exist_ok=True)
    only = "" if not args.only else "-" + "".join(c if c.isalnum() else "_" for c in args.only)
    name = f"{datetime.date.today().isoformat()}-{manifest['size_mb']:g}MB{only}.md"
    path = os.path.join(args.results, name)
    with open(path, "w", encoding="utf-8") as f:
        f.write(report.markdown())
    log(f"written to {path}")
    return 0 if all(c.ok for c in checks) else 1


if __name__ == "__main__":
    sys.exit(main())
