#pragma once

#include <functional>
#include <optional>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace vetra {

// Decides what text goes on each line of a peek: whole words kept together, text without
// spaces (Chinese, Japanese, Korean) wrapped between characters with its punctuation kept
// in place, wrapped lines balanced, over-wide words broken at a soft character, and what
// does not fit shortened with "…" without ending on a dangling little word. Knows no
// fonts: the caller passes the measure of drawn text. Characters are grapheme clusters.
namespace PeekFit {

enum class Keep { start, end }; // which end of a shortened line survives

struct Fit {
    QStringList lines;
    bool shortened = false;
    bool operator==(const Fit&) const = default;
};

struct PeekLines {
    QString title;
    QStringList sub;
    bool shortened = false;
    bool operator==(const PeekLines&) const = default;
};

// A piece never broken by wrapping, and whether white space stood before it.
struct Atom {
    QString text;
    bool spaced = false;
    bool operator==(const Atom&) const = default;
};

using Measure = std::function<double(const QString&)>;

PeekLines fitPeek(const QString& title, const QString& sub, double width, const Measure& measureTitle,
                  const Measure& measureSub, int subLines, Keep titleKeep, Keep subKeep = Keep::start);
Fit fitText(const QString& text, double width, const Measure& measure, int lines, Keep keep);
// The text without a leading tag naming the project ("[proj]", "(proj)", "proj:" ...).
QString dropProject(const QString& text, const QString& project);
QList<Atom> tokenize(const QString& text);
// The lines and the number of words split, or nothing when more lines would be needed.
std::optional<std::pair<QStringList, int>> wrap(QList<Atom> atoms, double width, int lines,
                                                const Measure& measure);
QString ellipsize(const QList<Atom>& atoms, double width, const Measure& measure);
QString ellipsizeTail(const QList<Atom>& atoms, double width, const Measure& measure);
std::pair<QString, QString> splitWord(const QString& word, double width, const Measure& measure,
                                      const QString& suffix);
std::optional<QString> softHead(const QString& word, const std::function<bool(const QString&)>& fits);
QString stripTrailing(const QString& text);
bool isCJK(const QString& character);

} // namespace PeekFit

} // namespace vetra
