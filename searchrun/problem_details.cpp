// The Japanese wording of a problem's detail: a table of the readers' own phrases, matched as patterns.
#include "searchrun/problem_details.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace quorvane {

namespace {

// One phrase of the readers and its Japanese form. In `english`, "{}" stands for a text kept
// as it is (a name, a number, a library's message), "{name}" for one without spaces (a part of a
// package), and "{*}" for a text that is itself a detail (what failed within the place named),
// worded again by the same table; in `japanese`,
// "{1}", "{2}"... stand for those texts in their order. The readers compose details as
// "place: cause", so a place's phrase comes before a cause's.
struct Phrase {
    // Two placeholders need literal text between them, because match() finds the end of one by
    // searching for the literal that follows. A "{name}" also needs a literal after it, since its
    // test for spaces is made only there.
    std::string_view english;
    // A placeholder's number is a single digit from 1, at most the number of placeholders in
    // `english`: worded() reads one character between the braces and uses it as an index without a
    // check. The order may differ from the English one.
    std::string_view japanese;
};

// Order is priority, as worded() takes the first phrase that fits the whole text. A narrower
// phrase therefore stands before a wider one: with "page {}: {*}" ahead of "page {}, annotations:
// {*}", the detail "page 4, annotations: no directory" would be read as a page called "4,
// annotations". In the same way "the archive has no entry {}" precedes "the archive has no {}".
// The array's size is deduced, so a new phrase needs only its line in the right place.
constexpr std::array PHRASES{
    // Places within a file, before what failed there.
    Phrase{"sheet \"{}\": {*}", "シート \"{1}\": {2}"},
    Phrase{"page {}, annotations: {*}", "{1} ページの注釈: {2}"},
    Phrase{"page {}: {*}", "{1} ページ: {2}"},
    Phrase{"slide {} ({}) has no part in the package", "スライド {1} ({2}) の部分がパッケージにありません"},
    Phrase{"slide {}: {*}", "スライド {1}: {2}"},
    Phrase{"{} ノート: {*}", "{1} ノート: {2}"},
    Phrase{"comments: {*}", "コメント: {1}"},
    Phrase{"text boxes: {*}", "テキストボックス: {1}"},
    Phrase{"compound file: {*}", "複合ファイル: {1}"},
    Phrase{"Word document: {*}", "Word 文書: {1}"},
    Phrase{"presentation: {*}", "プレゼンテーション: {1}"},
    Phrase{"BIFF: {*}", "BIFF レコード: {1}"},
    Phrase{"cannot count the pages: {}", "ページ数を数えられません: {1}"},
    Phrase{"{*} (the parts of one presentation may inflate to {} bytes in all)",
           "{1} (1 つのプレゼンテーションの部分は合わせて {2} バイトまでしか展開しません)"},

    // XML parts.
    Phrase{"{}: XML error at line {}, column {}: {*}", "{1}: XML の誤り ({2} 行 {3} 桁目): {4}"},
    Phrase{"{}: XML error at offset {}: {}", "{1}: XML の誤り ({2} バイト目): {3}"},
    Phrase{"unbound prefix", "宣言されていない名前空間接頭辞です"},
    Phrase{"{}: would take more than {} MiB of memory to parse", "{1}: 解析に {2} MiB を超えるメモリが必要です"},
    Phrase{"{}: elements nested deeper than {}", "{1}: 要素の入れ子が {2} 段を超えています"},
    Phrase{"{}: an attribute refers to the entity \"{}\" that the part declares",
           "{1}: 属性がこの部分で宣言された実体 \"{2}\" を参照しています"},
    Phrase{"{}: the parse has ended", "{1}: 解析はすでに終わっています"},
    Phrase{"{}: cannot create an XML parser", "{1}: XML の解析を始められません"},
    Phrase{"{}: the part is used twice", "{1}: 同じ部分が二度使われています"},
    Phrase{"{}: not a {} part", "{1}: {2} の部分ではありません"},
    Phrase{"{}: the parts of one presentation may inflate to {} bytes in all",
           "{1}: 1 つのプレゼンテーションの部分は合わせて {2} バイトまでしか展開しません"},

    // ZIP archives.
    Phrase{"not a ZIP archive: {}", "ZIP 形式ではありません: {1}"},
    Phrase{"cannot read entry {}: {*}", "ZIP の項目 {1} を読み取れません: {2}"},
    Phrase{"cannot open entry {}: {*}", "ZIP の項目 {1} を開けません: {2}"},
    Phrase{"cannot list the archive's entries", "ZIP の項目を一覧にできません"},
    Phrase{"the archive has no entry {}", "ZIP に項目 {1} がありません"},
    Phrase{"the archive has no {}", "ZIP に {1} がありません"},
    Phrase{"entry {} declares more than {} MiB", "ZIP の項目 {1} は展開すると {2} MiB を超えると記されています"},
    Phrase{"entry {} inflates beyond {} MiB", "ZIP の項目 {1} は展開すると {2} MiB を超えます"},
    Phrase{"the archive's entries inflate beyond {} MiB together", "ZIP の項目は展開すると合わせて {1} MiB を超えます"},
    Phrase{"damaged compressed data", "圧縮されたデータが壊れています"},

    // The file itself.
    Phrase{"cannot open: {}", "ファイルを開けません: {1}"},
    Phrase{"cannot stat: {}", "ファイルの情報を得られません: {1}"},
    Phrase{"cannot read: {}", "ファイルを読み取れません: {1}"},
    Phrase{"cannot read the file: {}", "ファイルを読み取れません: {1}"},
    Phrase{"the file cannot be read", "ファイルを読み取れません"},
    Phrase{"not a regular file", "通常のファイルではありません"},
    Phrase{"a kernel interface file, not a document", "カーネルのインターフェイスのファイルで、文書ではありません"},
    Phrase{"cannot list the folder: {}", "フォルダの中身を一覧にできません: {1}"},
    Phrase{"the folder does not exist", "フォルダがありません"},
    Phrase{"not a folder", "フォルダではありません"},
    Phrase{"unknown failure", "原因の分からない失敗です"},

    // Passwords, and files with no text.
    Phrase{"an encrypted package: the file is protected by a password",
           "暗号化されたパッケージです: パスワードで保護されています"},
    Phrase{"the document is protected by a password", "パスワードで保護されています"},
    Phrase{"the document is encrypted: protected by a password",
           "文書が暗号化されています: パスワードで保護されています"},
    Phrase{"the workbook is encrypted: protected by a password",
           "ブックが暗号化されています: パスワードで保護されています"},
    Phrase{"the presentation is encrypted: protected by a password",
           "プレゼンテーションが暗号化されています: パスワードで保護されています"},
    Phrase{"no page holds text (scanned images?)", "テキストを含むページがありません (スキャン画像の可能性があります)"},

    // What a file is not.
    Phrase{"not a workbook: {*}", "ブックではありません: {1}"},
    Phrase{"not a presentation: {*}", "プレゼンテーションではありません: {1}"},
    Phrase{"not a Word document: {*}", "Word 文書ではありません: {1}"},
    Phrase{"not an OpenDocument package: {*}", "OpenDocument のパッケージではありません: {1}"},
    Phrase{"not a BIFF workbook: {*}", "BIFF のブックではありません: {1}"},
    Phrase{"not a BIFF8 workbook (Excel 97 or later)", "BIFF8 のブック (Excel 97 以降) ではありません"},
    Phrase{"not a {} document: content.xml holds no office:{}",
           "{1} 文書ではありません: content.xml に office:{2} がありません"},
    Phrase{"not a {} document: its body holds office:{}", "{1} 文書ではありません: 本体に office:{2} があります"},
    Phrase{"the compound file has no {} stream", "複合ファイルに {1} ストリームがありません"},
    Phrase{"{} holds no workbook", "{1} にブックがありません"},
    Phrase{"no current user record", "Current User レコードがありません"},
    Phrase{"an Excel 5.0/95 workbook (BIFF5), which is not read",
           "Excel 5.0/95 のブック (BIFF5) で、読み取りの対象外です"},
    Phrase{"a Word 6.0/95 document or older, which is not read", "Word 6.0/95 以前の文書で、読み取りの対象外です"},
    Phrase{"content.xml is not an OpenDocument content part", "content.xml が OpenDocument の内容の部分ではありません"},
    Phrase{"the main part is not a word-processing document", "主な部分が文書ではありません"},

    // Office Open XML packages.
    Phrase{"no relationship {}", "関係 {1} がありません"},
    Phrase{"the sheet's part lies outside the file", "シートの部分がファイルの外を指しています"},
    Phrase{"{} belongs to an earlier sheet as well", "{1} は前のシートにも属しています"},
    Phrase{"the package has no part {}", "パッケージに部分 {1} がありません"},
    Phrase{"the notes slide lies outside the package", "ノートのスライドがパッケージの外を指しています"},

    // OpenDocument spreadsheets.
    Phrase{"a cell with text or a comment lies beyond the sheet's last row or column (XFD1048576)",
           "テキストかコメントのあるセルがシートの最後の行か列 (XFD1048576) より先にあります"},
    Phrase{"repeated cells stand for more than {} further cells with text",
           "繰り返しのセルがテキストのあるセルをさらに {1} 個より多く表しています"},

    // Excel 97-2003 workbooks.
    Phrase{"the workbook globals have no end", "ブック全体の設定に終わりがありません"},
    Phrase{"a BOUNDSHEET record is cut short", "BOUNDSHEET レコードが途中で切れています"},
    Phrase{"the sheet starts where an earlier sheet starts", "シートが前のシートと同じ位置から始まっています"},
    Phrase{"the sheets pass over the workbook stream more than twice",
           "シートがブックのストリームを三度以上たどっています"},
    Phrase{"the shared string table declares {} strings; at most {} are read",
           "共有文字列の表が {1} 個の文字列を宣言しています。読み取るのは {2} 個までです"},
    Phrase{"shared string {} is not in the table of {}", "共有文字列 {1} が {2} 個の表にありません"},
    Phrase{"substreams nest too deep", "サブストリームの入れ子が深すぎます"},
    Phrase{"no BOF record where the sheet starts", "シートの始まりに BOF レコードがありません"},
    Phrase{"no BOF record", "BOF レコードがありません"},
    Phrase{"the sheet has no end", "シートに終わりがありません"},
    Phrase{"a record is cut short", "レコードが途中で切れています"},
    Phrase{"a string runs past its records", "文字列がそのレコードの外まで続いています"},
    Phrase{"a character is split between records", "文字がレコードの境目で分かれています"},
    Phrase{"a record is shorter than its fields", "レコードがその項目より短くなっています"},
    Phrase{"a sheet name is cut short", "シート名が途中で切れています"},
    Phrase{"a sheet starts past the end of the workbook stream",
           "シートがブックのストリームの終わりより後から始まっています"},

    // Word 97-2003 documents.
    Phrase{"the document's pieces give more than {} characters", "文書の断片が合わせて {1} 文字を超えています"},
    Phrase{"the document has no {} stream", "文書に {1} ストリームがありません"},
    Phrase{"{*} lies outside the table stream", "{1}が表のストリームの外にあります"},
    Phrase{"the paragraph properties' pages", "段落書式のページ"},
    Phrase{"the piece table", "断片の表"},
    Phrase{"the table of shapes", "図形の表"},
    Phrase{"the table of text boxes", "テキストボックスの表"},
    Phrase{"a page of paragraph properties is malformed", "段落書式のページが正しくありません"},
    Phrase{"a page of paragraph properties lies outside the stream", "段落書式のページがストリームの外にあります"},
    Phrase{"a piece of the text lies outside the document stream", "本文の断片が文書のストリームの外にあります"},
    Phrase{"a text box's story lies outside its sub-document", "テキストボックスの本文がそのサブ文書の外にあります"},
    Phrase{"no Word file information block", "Word のファイル情報ブロックがありません"},
    Phrase{"the file information block has no piece table", "ファイル情報ブロックに断片の表がありません"},
    Phrase{"the file information block is cut short", "ファイル情報ブロックが途中で切れています"},
    Phrase{"the piece table is malformed", "断片の表が正しくありません"},
    Phrase{"the piece table's positions go backwards", "断片の表の位置が逆に進んでいます"},
    Phrase{"the piece table's size is wrong", "断片の表の大きさが正しくありません"},
    Phrase{"the table of shapes is malformed", "図形の表が正しくありません"},
    Phrase{"the table of text boxes is malformed", "テキストボックスの表が正しくありません"},
    Phrase{"a structure is cut short", "構造が途中で切れています"},

    // PowerPoint 97-2003 presentations.
    Phrase{"its objects pass twice the stream's size", "オブジェクトが合わせてストリームの大きさの二倍を超えています"},
    Phrase{"more than {} persist objects", "永続オブジェクトが {1} 個を超えています"},
    Phrase{"no object {}", "オブジェクト {1} がありません"},
    Phrase{"object {} is of another kind", "オブジェクト {1} の種類が違います"},
    Phrase{"object {} is used twice", "オブジェクト {1} が二度使われています"},
    Phrase{"records nest too deep", "レコードの入れ子が深すぎます"},
    Phrase{"the persist directories pass twice the stream", "永続ディレクトリが合わせてストリームの二倍を超えています"},
    Phrase{"no edit record where the file says one is", "ファイルが示す位置に編集レコードがありません"},
    Phrase{"no persist directory where an edit says one is", "編集が示す位置に永続ディレクトリがありません"},
    Phrase{"the chain of edits loops", "編集のつながりが輪になっています"},
    Phrase{"a record lies outside the stream", "レコードがストリームの外にあります"},
    Phrase{"a record runs past the end of the stream", "レコードがストリームの終わりを越えています"},

    // OLE2 compound files.
    Phrase{"the mini stream passes {} bytes", "ミニストリームが {1} バイトを超えています"},
    Phrase{"the stream {} passes {} bytes", "ストリーム {1} が {2} バイトを超えています"},
    Phrase{"the stream {} is larger than the file", "ストリーム {1} がファイルより大きくなっています"},
    Phrase{"the stream {} is larger than the mini stream", "ストリーム {1} がミニストリームより大きくなっています"},
    Phrase{"the mini stream is larger than the file", "ミニストリームがファイルより大きくなっています"},
    Phrase{"a read past the end of the file", "ファイルの終わりを越えて読もうとしました"},
    Phrase{"a sector chain leads outside the file", "セクターのつながりがファイルの外を指しています"},
    Phrase{"a sector chain loops", "セクターのつながりが輪になっています"},
    Phrase{"a stream's sectors end before its size", "ストリームのセクターがその大きさより前に終わっています"},
    Phrase{"an allocation table sector lies outside the file", "割り当て表のセクターがファイルの外にあります"},
    Phrase{"more allocation table sectors than the file holds", "割り当て表のセクターがファイルに入る数を超えています"},
    Phrase{"the allocation table's list loops or leaves the file",
           "割り当て表の一覧が輪になっているか、ファイルの外を指しています"},
    Phrase{"no compound file signature", "複合ファイルの署名がありません"},
    Phrase{"no directory", "ディレクトリがありません"},
    Phrase{"the directory has no root", "ディレクトリにルートがありません"},
    Phrase{"no stream {}", "ストリーム {1} がありません"},
    Phrase{"unknown mini sector size", "ミニセクターの大きさが分かりません"},
    Phrase{"unknown version or sector size", "版かセクターの大きさが分かりません"},
    Phrase{"shorter than its header", "ヘッダーより短くなっています"},

    // A part of a package named before what failed in it; last, as any phrase above may name a
    // part within its own words.
    Phrase{"{name}.xml: {*}", "{1}.xml: {2}"},
    Phrase{"{name}.rels: {*}", "{1}.rels: {2}"},
};

// A phrase cut into its literal texts and its placeholders.
struct Piece {
    // `kept` is "{}", `name` is "{name}" and `worded` is "{*}". The last placeholder of a phrase
    // takes the whole rest of the text, whichever kind it is.
    enum class Kind { literal, kept, name, worded };
    Kind kind;
    // A view into the phrase's own string literal, so it stays valid for the whole program. It is
    // empty for a placeholder.
    std::string_view literal;  // for a literal
};

// Cuts from the left: "page {}: {*}" becomes the literal "page ", a kept piece, the literal ": "
// and a worded piece. Spaces and punctuation stay in the literals and must match exactly.
std::vector<Piece> pieces_of(std::string_view pattern) {
    std::vector<Piece> pieces;
    while (!pattern.empty()) {
        const std::size_t open = pattern.find('{');
        // No placeholder is left, so the remainder is the last literal. The pattern is not
        // shortened here, which is why the loop is left by the break.
        if (open == std::string_view::npos) {
            pieces.push_back({Piece::Kind::literal, pattern});
            break;
        }
        // A pattern that opens with a placeholder, such as "{}: the parse has ended", gets no
        // empty literal in front.
        if (open > 0) pieces.push_back({Piece::Kind::literal, pattern.substr(0, open)});
        const std::string_view rest = pattern.substr(open);
        // Whatever else stands in braces counts as "{}", so a misspelt "{name}" would quietly
        // accept spaces.
        const Piece::Kind kind = rest.starts_with("{*}")      ? Piece::Kind::worded
                                 : rest.starts_with("{name}") ? Piece::Kind::name
                                                              : Piece::Kind::kept;
        pieces.push_back({kind, {}});
        // The closing brace is counted from `open`: in "page {}: {*}" the brace opens at 5 and
        // closes 1 further, so 7 characters go and ": {*}" is left. Each opening brace in a phrase
        // must have its closing one, or the pattern would not get past it and the loop would not
        // end.
        pattern.remove_prefix(open + rest.find('}') + 1);
    }
    return pieces;
}

const std::vector<std::vector<Piece>>& phrase_pieces() {
    // Cut once, on the first call, and kept for the life of the program; the language makes this
    // initialisation safe when several threads arrive together. The entries keep the order of
    // PHRASES, so one index serves both tables.
    static const std::vector<std::vector<Piece>> all = [] {
        std::vector<std::vector<Piece>> made;
        made.reserve(PHRASES.size());
        for (const Phrase& phrase : PHRASES) made.push_back(pieces_of(phrase.english));
        return made;
    }();
    return all;
}

// Matches `text` from `at` against pieces[index...], each placeholder taking the shortest
// non-empty text that lets the rest match; the placeholders' texts go into `found`.
bool match(const std::vector<Piece>& pieces, std::size_t index, std::string_view text, std::size_t at,
           std::vector<std::string_view>& found) {
    // Reached by phrases that end in a literal. The whole text must be used up: "not a folder"
    // does not match "not a folder: x".
    if (index == pieces.size()) return at == text.size();
    const Piece& piece = pieces[index];
    if (piece.kind == Piece::Kind::literal) {
        // `at` never passes the end of the text, because it only moves over characters already
        // found there, so substr cannot throw.
        return text.substr(at).starts_with(piece.literal) &&
               match(pieces, index + 1, text, at + piece.literal.size(), found);
    }
    // The slot is added before the later pieces are tried, which keeps `found` in the order of the
    // placeholders from left to right.
    found.push_back({});
    // With nothing after it, a placeholder takes all that remains, however many colons or spaces
    // that holds, but it must get at least one character.
    if (index + 1 == pieces.size()) {
        if (at == text.size()) return false;
        found.back() = text.substr(at);
        return true;
    }
    // A placeholder is always followed by a literal: try each place where that literal stands.
    const std::string_view next = pieces[index + 1].literal;
    // Starting at `at` + 1 keeps the placeholder non-empty. Later places are tried when the rest
    // fails: for "{} holds no workbook" and the text "a holds no workbook holds no workbook", the
    // first place leaves text over, so the placeholder becomes "a holds no workbook".
    for (std::size_t end = text.find(next, at + 1); end != std::string_view::npos; end = text.find(next, end + 1)) {
        found.back() = text.substr(at, end - at);
        // Later places only make the candidate longer, so it would keep the space; the search ends
        // instead of going on. "word/document.xml: ..." fits "{name}.xml: {*}", "my part.xml: ..."
        // does not.
        if (piece.kind == Piece::Kind::name && found.back().find(' ') != std::string_view::npos) break;
        const std::size_t kept = found.size();
        if (match(pieces, index + 1, text, end, found)) return true;
        // A deeper call that fails at the end of the text leaves its empty slot behind. Cutting
        // back makes found.back() this placeholder's slot again for the next try.
        found.resize(kept);
    }
    // Gives the slot back, so an outer placeholder that tries its next place finds only its own
    // and earlier ones.
    found.pop_back();
    return false;
}

// Places within places deeper than this are left in the readers' words (a hostile file can
// name a sheet "a: sheet a: ...").
constexpr int MAX_NESTED_PHRASES = 16;
// A detail longer than this (only a hostile file's names make one) keeps its own words.
constexpr std::size_t MAX_WORDED_BYTES = std::size_t{64} << 10;

// `text` worded in Japanese by the first phrase that matches it; nothing when none does.
std::optional<std::string> worded(std::string_view text, int depth) {
    // The whole detail has depth 0 and each "{*}" adds one. Beyond the limit the caller gets
    // nothing and keeps that inner text as it is, while the places around it are still worded.
    if (depth > MAX_NESTED_PHRASES) return std::nullopt;
    const std::vector<std::vector<Piece>>& all = phrase_pieces();
    // Holds views into `text`, which therefore has to outlive this call's work; the values are
    // copied into strings before anything is returned.
    std::vector<std::string_view> found;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // A failed match may leave entries behind, and the values below are read from the front.
        found.clear();
        if (!match(all[i], 0, text, 0, found)) continue;
        std::vector<std::string> values;
        // Counts placeholders apart from pieces, since literals have no entry in `found`.
        std::size_t placeholder = 0;
        for (const Piece& piece : all[i]) {
            if (piece.kind == Piece::Kind::literal) continue;
            const std::string_view value = found[placeholder++];
            std::optional<std::string> inner;
            // Only a "{*}" is worded again, so names and numbers stay untouched even if they read
            // like a phrase. "page 3: damaged compressed data" has its cause translated too; a
            // cause that no phrase fits stays in its own words behind the translated place,
            // without the lead that problem_detail_text() adds.
            if (piece.kind == Piece::Kind::worded) inner = worded(value, depth + 1);
            values.push_back(inner ? std::move(*inner) : std::string(value));
        }
        std::string out;
        const std::string_view japanese = PHRASES[i].japanese;
        for (std::size_t at = 0; at < japanese.size();) {
            // Bytes can be compared singly because in UTF-8 no byte of a Japanese character equals
            // an ASCII brace. The bound lets the two bytes after the brace be read.
            if (japanese[at] == '{' && at + 2 < japanese.size() && japanese[at + 2] == '}') {
                // "{1}" is index 0 and "{2}" index 1. Inserted values go to `out` and are not
                // scanned again, so a sheet named "{1}" appears as written.
                out += values[static_cast<std::size_t>(japanese[at + 1] - '1')];
                at += 3;
            } else {
                out += japanese[at++];
            }
        }
        // The first fitting phrase is final: no later one is tried, even when an inner text found
        // no wording.
        return out;
    }
    return std::nullopt;
}

}  // namespace

std::string problem_detail_text(std::string_view detail) {
    // Without a detail the result is empty too, rather than a lead with nothing behind it.
    if (detail.empty()) return {};
    std::optional<std::string> text;
    // Checked before any matching, since the work of match() grows with the length of the text.
    // The limit is in bytes, and a detail of exactly 65536 is still worded.
    if (detail.size() <= MAX_WORDED_BYTES) text = worded(detail, 0);
    // Moved explicitly, as returning the optional's content by name would copy the string.
    if (text) return std::move(*text);
    // A detail that no phrase fits, or that is over the limit, is shown whole after the lead, so
    // nothing of the message is lost.
    std::string led(LIBRARY_MESSAGE_LEAD);
    led += detail;
    return led;
}

}  // namespace quorvane
