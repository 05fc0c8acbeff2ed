# Vocabulary, benchmark keywords and line pools shared by the corpus writers.
"""Words, keywords and deterministic pools of lines for the benchmark corpus.

Every writer draws its text from pools built here, so the number of keyword occurrences in
any unit (a line, a page, a paragraph, a cell, a shape) is known while the corpus is written.
"""

import random

# The keywords the benchmark searches for: many hits, few hits and none, in Japanese and ASCII.
KEYWORDS = {
    "common_ja": "報告",
    "rare_ja": "ゾルヴァニク",
    "absent_ja": "蒼穹竜胆",
    "common_en": "report",
    "rare_en": "Quxvorel",
    "absent_en": "zyxwvutq",
}

# The several-keyword run: three common words, combined with AND.
MULTI_KEYWORDS = ["報告", "会議", "report"]

JA_WORDS = (
    "報告 会議 予算 資料 提案 確認 担当 顧客 契約 売上 計画 進捗 品質 管理 開発 設計 試験 納期 "
    "見積 請求 支店 東京 大阪 名古屋 福岡 本社 部長 課長 社員 研修 議事録 決算 四半期 年度 目標 "
    "実績 対応 検討 調査 分析 結果 改善 課題 作業 手順 仕様 変更 承認 申請 連絡 案件 取引先 在庫 "
    "発注 出荷 物流 経費 精算 人事 採用 評価 面談 日程 調整 期限 延期 完了 開始 終了 問題 障害 "
    "復旧 保守 運用 監視 設定 環境 導入 移行 更新 削除 追加 修正 資産 情報 安全 規定 方針 戦略 "
    "市場 競合 製品 サービス システム データ プロジェクト スケジュール ミーティング レビュー "
    "テスト リリース ユーザー サーバー ネットワーク セキュリティ マニュアル ドキュメント "
    "アカウント パスワード メール ファイル フォルダ 営業 総務 経理 企画 技術 部門 関係者 全員"
).split()
JA_PARTICLES = "の を に は が と で について に関する および または から まで より として に基づき".split()
JA_ENDINGS = (
    "です。 ます。 しました。 してください。 となります。 を行います。 の予定です。 を共有します。 "
    "をお願いします。 が必要です。"
).split()
JA_NUMBERS = "2023年 2024年度 第3期 10件 15% 4月 第2四半期 3名 120万円 5日".split()

EN_WORDS = (
    "report reports reported meeting budget review project schedule customer contract sales quality "
    "design test release server network security manual account invoice delivery status update "
    "issue fix plan result analysis improvement task team manager office Tokyo Osaka quarter revenue "
    "cost estimate approval request deadline document file folder data system service product market "
    "strategy policy the a of to and in for on with is was will be by from at this that we our "
    "please check confirm send attached minutes agenda owner action item priority risk summary"
).split()

# Characters that names of places and files may hold (folder and file names of the corpus).
JA_FOLDERS = "営業部 開発部 総務部 経理部 企画部 品質保証部 人事部 東京支店 大阪支店 共有".split()
YEARS = "2021年度 2022年度 2023年度 2024年度".split()
JA_FILE_STEMS = "報告書 議事録 見積書 仕様書 手順書 月次資料 顧客一覧 売上集計 提案書 メモ".split()
EN_FILE_STEMS = "report minutes estimate design procedure monthly customers sales proposal notes".split()


def ja_sentence(rng: random.Random, min_words: int = 2, max_words: int = 7) -> str:
    """One Japanese sentence of words joined by particles, with an ending."""
    parts = []
    for i in range(rng.randint(min_words, max_words)):
        if rng.random() < 0.12:
            parts.append(rng.choice(JA_NUMBERS))
        parts.append(rng.choice(JA_WORDS))
        if i + 1 < max_words:
            parts.append(rng.choice(JA_PARTICLES))
    parts.append(rng.choice(JA_ENDINGS))
    return "".join(parts)


def en_sentence(rng: random.Random, min_words: int = 4, max_words: int = 14) -> str:
    """One English-like sentence of words joined by spaces."""
    words = [rng.choice(EN_WORDS) for _ in range(rng.randint(min_words, max_words))]
    words[0] = words[0].capitalize()
    return " ".join(words) + "."


def ja_line(rng: random.Random, max_chars: int) -> str:
    """Japanese sentences up to about `max_chars` characters (at least one sentence, cut to fit)."""
    line = ja_sentence(rng)
    while len(line) < max_chars:
        more = ja_sentence(rng)
        if len(line) + len(more) > max_chars:
            break
        line += more
    return line[:max_chars]


def en_line(rng: random.Random, max_chars: int) -> str:
    """English-like sentences up to about `max_chars` characters."""
    line = en_sentence(rng)
    while len(line) < max_chars:
        more = en_sentence(rng)
        if len(line) + 1 + len(more) > max_chars:
            break
        line += " " + more
    return line[:max_chars]


def with_rare_word(rng: random.Random, line: str, ascii_only: bool = False) -> str:
    """The line with one rare keyword (the ASCII one when `ascii_only`) put at a random place."""
    rare = KEYWORDS["rare_ja"] if rng.random() < 0.5 and not ascii_only else KEYWORDS["rare_en"]
    cut = rng.randint(0, len(line))
    sep = " " if rare.isascii() else ""
    return line[:cut] + sep + rare + sep + line[cut:]


def count_keywords(text: str) -> dict:
    """Occurrences of every benchmark keyword in `text` (non-overlapping, left to right)."""
    return {name: text.count(word) for name, word in KEYWORDS.items()}


def add_counts(into: dict, counts: dict, times: int = 1) -> None:
    for name, n in counts.items():
        into[name] = into.get(name, 0) + n * times


class LinePool:
    """A fixed pool of short lines; lines with a rare keyword are drawn about once in `rare_every`."""

    def __init__(self, rng: random.Random, size: int, make_line, rare_every: int = 3000):
        self.lines = [make_line(rng) for _ in range(size)]
        self.rare = [with_rare_word(rng, make_line(rng)) for _ in range(max(8, size // 50))]
        self.counts = [count_keywords(line) for line in self.lines]
        self.rare_counts = [count_keywords(line) for line in self.rare]
        self.rare_every = rare_every

    def draw(self, rng: random.Random, k: int):
        """`k` lines with their keyword counts, as two lists."""
        lines = []
        counts = []
        for _ in range(k):
            if rng.randrange(self.rare_every) == 0:
                i = rng.randrange(len(self.rare))
                lines.append(self.rare[i])
                counts.append(self.rare_counts[i])
            else:
                i = rng.randrange(len(self.lines))
                lines.append(self.lines[i])
                counts.append(self.counts[i])
        return lines, counts


def mixed_line(rng: random.Random) -> str:
    """A short line: Japanese, English, or both, as office text mixes them."""
    r = rng.random()
    if r < 0.55:
        return ja_line(rng, rng.randint(8, 60))
    if r < 0.85:
        return en_line(rng, rng.randint(20, 110))
    return ja_line(rng, rng.randint(8, 30)) + " " + en_line(rng, rng.randint(15, 50))
