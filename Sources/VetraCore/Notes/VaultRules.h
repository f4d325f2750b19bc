#pragma once

#include "VetraCore/Notes/VaultNote.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace vetra {

// The pure rules of the notes vault: where notes live, which paths are notes, how one note
// file becomes the summary the list shows, the name and content of a new note, and the word
// search over one note. No file access and no clock; every function may run on any thread.
namespace VaultRules {

// The largest file the listing and the search read (256 KiB), and the largest text a save
// takes and a read opens (512 KiB).
inline constexpr qint64 maxRead = 262'144;
inline constexpr qint64 maxWrite = 524'288;
// The notes folder inside the vault.
inline const QString notesFolderName = QStringLiteral("Vetra/Notes");

// --- sentences of the vault's results ---
namespace Say {
inline const QString inAppOnly = QStringLiteral("Notes are set to stay inside Pindle. Change it in Setup.");
inline const QString noGrant =
    QStringLiteral("Pindle has not been given your vault folder yet. Choose it in Notes or Setup.");
inline const QString noVault = QStringLiteral("No Obsidian vault connected yet. Connect one in Setup.");
inline const QString notReadable = QStringLiteral("That file is not a note Pindle reads.");
inline const QString notWritable = QStringLiteral("That file is not a note Pindle can write.");
inline const QString tooBig = QStringLiteral("This note is too big to open here.");
inline const QString tooMuchText = QStringLiteral("That is too much text for one note.");
inline const QString gone = QStringLiteral("The note is gone from the vault. Nothing was written.");
inline const QString changed = QStringLiteral("It changed in Obsidian since you opened it. Nothing was written.");
inline const QString couldNotRead = QStringLiteral("Could not read it: ");
inline const QString couldNotWrite = QStringLiteral("Could not write to the vault: ");
} // namespace Say

// --- places ---
// Expands a leading "~" (against `home`, the user's home folder when empty), makes the path
// absolute, removes "." and ".." and doubled separators, and drops trailing "/" while the
// path is longer than one character.
QString resolve(const QString& path, const QString& home = {});
// [notes folder, vault folder], in this order.
QStringList folders(const QString& vault);
QString notesFolder(const QString& vault);
// The last path component.
QString lastComponent(const QString& path);
// The path without its last component.
QString parentOf(const QString& path);
// A file name that counts as a note: ends with ".md" in any letter case and does not begin
// with ".".
bool isNoteName(const QString& name);
// The normalised path when it is a note path of the vault (in the notes folder or at the
// vault's top, a note name), else absent. Whether the file exists plays no part.
std::optional<QString> notePath(const QString& vault, const QString& path, const QString& home = {});

// --- summaries ---
struct Frontmatter {
    QMap<QString, QString> meta; // lower-cased keys
    QString body;
};
Frontmatter splitFrontmatter(const QString& text);
// One line of Markdown as plain text: task, list, quote and heading marks removed, links
// replaced by their words, emphasis characters removed, trimmed.
QString plain(const QString& line);
QString encodeURIComponent(const QString& text);
QString obsidianURL(const QString& vault, const QString& path);
VaultNote describe(const QString& vault, const QString& path, double mtime, const QString& raw);

// --- new notes ---
// The base of a new note's file name: lower case, runs of other characters than a-z and
// 0-9 as one "-", at most 60 characters, "note" when nothing is left.
QString slug(const QString& title);
// The file name tried for attempt n (1 gives "<base>.md", n > 1 "<base>-<n>.md").
QString candidateName(const QString& base, int n);
// The content of a new note file.
QString newNoteContent(const QString& title, const QString& body, bool viaVoice);

// --- search ---
// The query's words: lower-cased, split at white space, at most the first 8.
QStringList searchWords(const QString& query);
// A note found by a search, with its score (the words found in its title).
struct SearchHit {
    VaultNote note;
    int score = 0;
};
// Matches one described note and its lower-cased text against the words: every word must
// be in the lower-cased title or the text. A note found through its text alone gets a
// lower-cased snippet around the first word.
std::optional<SearchHit> searchHit(const VaultNote& note, const QString& hay, const QStringList& words);
// The two halves of searchHit, so a search makes snippets only for the notes it returns:
// the score of a note that matches, and the snippet of a note found through its text.
std::optional<int> searchScore(const VaultNote& note, const QString& hay, const QStringList& words);
std::optional<QString> searchSnippet(const QString& hay, const QString& firstWord);

} // namespace VaultRules

} // namespace vetra
