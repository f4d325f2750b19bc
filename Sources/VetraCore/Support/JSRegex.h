#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace vetra {

namespace icutext {
struct CompiledRegex;
}

// A regular expression with JavaScript flag letters over ICU's engine. Positions are UTF-16
// offsets, as JavaScript counts them. Immutable once built and safe to share between threads;
// keep fixed patterns in function-local statics so they compile once.
class JSRe {
public:
    struct Match {
        // Index 0 the whole match, then one entry per capture group; nothing for a group
        // that took no part.
        QList<std::optional<QString>> groups;
        qsizetype location = 0;
        qsizetype length = 0;

        std::optional<QString> operator[](qsizetype i) const {
            return i >= 0 && i < groups.size() ? groups[i] : std::nullopt;
        }
    };

    // Flags "i" (ignore case), "m" (anchors at line ends) and "s" (dot matches line ends) are
    // read anywhere in the text; other letters, "g" among them, are ignored. A pattern the
    // engine rejects is a programming error and stops the process.
    explicit JSRe(const QString& pattern, const QString& flags = QString());

    std::optional<Match> exec(const QString& text) const;
    bool test(const QString& text) const;
    QList<Match> matches(const QString& text) const;
    // The pieces between matches, as String.prototype.split with a regular expression, without
    // the captured groups.
    QStringList split(const QString& text) const;
    QString replaceAll(const QString& text, const std::function<QString(const Match&)>& replacement) const;
    // Every match replaced by `with` taken literally: "$1" and "\" are not expanded.
    QString replaceAll(const QString& text, const QString& with) const;

    // Searches one text again and again from later places without compiling or copying. A
    // search starts at its place as if the text began there for "^", but ICU's look-behind
    // (and \b) still see the characters before that place: a caller that needs "nothing
    // before" at the start uses a variant of its pattern without them there. The text must
    // outlive the scanner.
    class Scanner {
    public:
        // A scanner without a text yet (reset gives it one).
        explicit Scanner(const JSRe& re);
        Scanner(const JSRe& re, const QString& text);
        ~Scanner();
        // Another text for the same pattern, without building the engine's matcher again.
        void reset(const QString& text);
        Scanner(const Scanner&) = delete;
        Scanner& operator=(const Scanner&) = delete;
        // The first match at or after `from`; positions count from the start of the whole text.
        std::optional<Match> find(qsizetype from);
        // A match that starts exactly at `from`.
        std::optional<Match> lookingAt(qsizetype from);

    private:
        struct Impl;
        std::unique_ptr<Impl> impl_;
    };

private:
    std::shared_ptr<const icutext::CompiledRegex> re_;
};

// UTF-16 length, as JavaScript's length.
inline qsizetype jsLength(const QString& text) { return text.size(); }
// The first n UTF-16 units; when that would split a surrogate pair, the first n characters.
QString jsPrefix(const QString& text, qsizetype n);
// Without white space and line breaks at both ends.
QString jsTrimmed(const QString& text);

// The regular-expression type of the calendar-side logic: only "i" is read from the flags, so
// "^" and "$" always mean the start and end of the whole text.
class JSRegex {
public:
    struct Match {
        qint64 index = 0;  // UTF-16 offset of the whole match
        qint64 length = 0; // UTF-16 length of the whole match
        QList<std::optional<QString>> groups;
        bool operator==(const Match&) const = default;
    };

    // A pattern the engine rejects is a programming error and stops the process.
    explicit JSRegex(const QString& pattern, const QString& flags = QString());

    std::optional<Match> first(const QString& text) const;
    bool test(const QString& text) const;
    QList<Match> all(const QString& text) const;
    // Every match replaced by `with` taken literally.
    QString replace(const QString& text, const QString& with) const;

private:
    std::shared_ptr<const icutext::CompiledRegex> re_;
};

} // namespace vetra
