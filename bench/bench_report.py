# The benchmark's report: the table of ratios with peak memory, for the terminal and as Markdown.
"""Formats the measured times, ratios, peak memory, checks and the window figures."""

import os
import subprocess
import unicodedata

MIB = 1024 * 1024
BASE_LIMIT_MIB = 64


def cpu_model() -> str:
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return "unknown CPU"


def git_commit(folder: str) -> str:
    def git(*args):
        done = subprocess.run(["git", "-C", folder, *args], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False)
        return done.stdout.decode().strip()

    commit = git("rev-parse", "--short", "HEAD") or "unknown"
    dirty = git("status", "--porcelain", "--untracked-files=no", "--", "search", "searchrun", "cli", "store", "ui")
    return commit + (" (engine sources modified)" if dirty else "")


def _width(text: str) -> int:
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in text)


def _pad(text: str, width: int, right: bool = False) -> str:
    space = " " * max(0, width - _width(text))
    return space + text if right else text + space


def _table(header: list, rows: list, right: set) -> str:
    widths = [max(_width(str(r[i])) for r in [header] + rows) for i in range(len(header))]
    lines = []
    for n, row in enumerate([header] + rows):
        lines.append("  ".join(_pad(str(v), widths[i], i in right) for i, v in enumerate(row)).rstrip())
        if n == 0:
            lines.append("  ".join("-" * w for w in widths))
    return "\n".join(lines)


def _markdown_table(header: list, rows: list, right: set) -> str:
    out = ["| " + " | ".join(header) + " |", "|" + "|".join("---:" if i in right else "---" for i in range(len(header))) + "|"]
    out += ["| " + " | ".join(str(v).replace("|", "\\|") for v in row) + " |" for row in rows]
    return "\n".join(out)


def _seconds(value) -> str:
    return "–" if value is None else f"{value:.3f}"


def _ratio(a, b) -> str:
    return "–" if a is None or not b else f"{a / b:.2f}"


def _exits(command) -> str:
    """"0/1" when every timed run ended normally, else the failing statuses (a crash shows here)."""
    bad = getattr(command, "bad_exits", [])
    return "0/1" if not bad else "FAILED: " + ", ".join(str(code) for code in bad)


class Report:
    def __init__(self, context: dict, manifest: dict, cases: list, checks: list, poll: dict):
        self.context = context
        self.manifest = manifest
        self.cases = cases
        self.checks = checks
        self.poll = poll
        self.largest_by_folder = {}
        for info in list(manifest["formats"].values()) + list(manifest.get("converted", {}).values()):
            self.largest_by_folder[info["folder"]] = info["largest"]

    def _limit_mib(self, folder: str) -> float:
        """64 MiB plus twice the largest file that the command reads."""
        name = os.path.basename(os.path.normpath(folder))
        largest = self.largest_by_folder.get(name, self.manifest["largest"])
        return BASE_LIMIT_MIB + 2 * largest / MIB

    def ratio_rows(self) -> list:
        rows = []
        for case in self.cases:
            for num, den, target, target_text in case.ratios:
                a, b = case.command(num), case.command(den)
                wall = a.median / b.median if a.median and b.median else None
                met = "" if target is None or wall is None else ("yes" if wall <= target else "NO")
                rows.append(
                    [
                        f"{num} ÷ {den}",
                        case.corpus,
                        case.keyword,
                        _seconds(a.median),
                        _seconds(b.median),
                        "–" if wall is None else f"{wall:.2f}",
                        _ratio(a.cpu, b.cpu),
                        target_text,
                        met,
                    ]
                )
        for scenario in self.poll.get("scenarios", []):
            rows.append(self._poll_row(f"window poll, {scenario['per_poll']} rows a poll, max", scenario["max_ms"], scenario.get("max_cpu_ms")))
        if "live_max_stall_ms" in self.poll:
            rows.append(self._poll_row(f"window, live search of {self.poll.get('live_rows', 0)} rows, longest hold-up", self.poll["live_max_stall_ms"], None))
        return rows

    @staticmethod
    def _poll_row(label: str, wall_ms: float, cpu_ms) -> list:
        """A window figure as a ratio to the 50 ms that a poll may take."""
        cpu = "–" if cpu_ms is None else f"{cpu_ms / 50:.2f}"
        return [f"{label} ÷ 50 ms", "100 000 rows", "", f"{wall_ms / 1000:.3f}", "0.050", f"{wall_ms / 50:.2f}", cpu, "≤ 1", "yes" if wall_ms <= 50 else "NO"]

    def memory_rows(self) -> list:
        rows = []
        seen = set()
        for case in self.cases:
            for command in case.commands:
                if command.peak_kib is None or command.shell in seen:
                    continue
                seen.add(command.shell)
                peak = None if command.peak_kib is None else command.peak_kib / 1024
                if command.ours_folder:
                    limit = self._limit_mib(command.ours_folder)
                    met = "–" if peak is None else ("yes" if peak <= limit else "NO")
                    limit_text = f"{limit:.0f}"
                else:
                    limit_text, met = "", ""
                rows.append([command.label, case.corpus, case.keyword, "–" if peak is None else f"{peak:.1f}", limit_text, met])
        return rows

    RATIO_HEADER = ["ours ÷ theirs", "corpus", "keyword", "ours s", "theirs s", "ratio", "CPU ratio", "target", "met"]
    MEMORY_HEADER = ["command", "corpus", "keyword", "peak MiB", "limit MiB", "met"]

    def terminal_table(self) -> str:
        failed = [c for c in self.checks if not c.ok]
        crashed = [f"{c.corpus} {c.keyword}: {cmd.label} ({_exits(cmd)})" for c in self.cases for cmd in c.commands if cmd.bad_exits]
        parts = [
            _table(self.RATIO_HEADER, self.ratio_rows(), {3, 4, 5, 6}),
            "",
            _table(self.MEMORY_HEADER, self.memory_rows(), {3, 4}),
            "",
            f"hit-count checks: {len(self.checks) - len(failed)} passed, {len(failed)} failed"
            if self.checks
            else "hit-count checks: skipped",
        ]
        parts += [f"  FAILED {c.name}: {c.detail}" for c in failed]
        parts += [f"  exit status outside 0/1: {line}" for line in crashed]
        return "\n".join(parts)

    def markdown(self) -> str:
        ctx = self.context
        m = self.manifest
        out = [
            f"# Benchmark {ctx['date']}, {m['size_mb']:g} MB corpus",
            "",
            f"- Machine: {ctx['machine']}; load average at start {ctx['load']}, at the end {ctx.get('load_end', '?')}"
            " (other work on the machine slows the wall-clock times; the CPU ratios are steadier)",
            f"- Program: quorvane-cli built in Release from {ctx['commit']}",
            "- Timing: hyperfine, the commands of a comparison taking turns run by run,"
            f" median of at least {ctx['runs']} runs after {ctx['warmup']} warm-up run(s)"
            + (
                f" (more, up to {ctx['max_runs']}, while a comparison's runs took under {ctx['min_seconds']:g} s;"
                " each command's count is under Times)"
                if ctx.get("min_seconds")
                else ""
            )
            + ", files in the page cache;"
            f" several threads = {ctx['threads']}"
            + ("" if ctx["threads_option"] else " (quorvane-cli ignores QUORVANE_THREADS: every run used its default)"),
            "- Tools: " + "; ".join(f"{name} ({version})" for name, version in ctx["versions"].items()),
            f"- Corpus: seed {m['seed']}, {m['bytes'] / MIB:.1f} MB, largest file {m['largest'] / MIB:.1f} MB",
            "",
            _markdown_table(
                ["folder", "files", "MB", "largest MB"],
                [[i["folder"], i["files"], f"{i['bytes'] / MIB:.1f}", f"{i['largest'] / MIB:.2f}"] for i in m["formats"].values()],
                {1, 2, 3},
            ),
            "",
            "## Ratios (ours ÷ theirs, median wall-clock time; CPU ratio from user + system time)",
            "",
            _markdown_table(self.RATIO_HEADER, self.ratio_rows(), {3, 4, 5, 6}),
            "",
            "## Peak memory (/usr/bin/time -f %M, one run; the limit is 64 MiB plus twice the largest file read)",
            "",
            _markdown_table(self.MEMORY_HEADER, self.memory_rows(), {3, 4}),
            "",
            "## Times",
            "",
            _markdown_table(
                ["corpus", "keyword", "command", "median s", "CPU s", "runs", "exit status"],
                [
                    [c.corpus, c.keyword, f"`{cmd.label}`", _seconds(cmd.median), _seconds(cmd.cpu), str(cmd.runs), _exits(cmd)]
                    for c in self.cases
                    for cmd in c.commands
                ],
                {3, 4, 5},
            ),
            "",
        ]
        if self.poll:
            out += ["## Window: taking rows into the result table", "", "```", str(self.poll.get("summary", self.poll)).replace("|", "\n"), "```", ""]
        if self.checks:
            failed = sum(1 for c in self.checks if not c.ok)
            out += [f"## Hit-count checks ({len(self.checks) - failed} passed, {failed} failed)", ""]
            out += [_markdown_table(["check", "result", "ours vs theirs"], [[c.name, "ok" if c.ok else "FAILED", c.detail] for c in self.checks], set())]
            out.append("")
        return "\n".join(out)
