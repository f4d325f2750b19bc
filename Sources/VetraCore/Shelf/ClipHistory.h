#pragma once

#include "VetraCore/Support/ListenerList.h"

#include <functional>
#include <optional>
#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace vetra {

// One thing the user copied: text, files or a PNG image (exactly one of them when made by
// ClipHistory::record).
struct ClipEntry {
    QString id;
    std::optional<QString> text;
    QList<QUrl> files;
    std::optional<QByteArray> image;
    std::optional<QString> app; // the program that was in front when the copy was seen
    double at = 0;              // ms since 1970

    // The one-line text shown for the entry.
    QString label() const;
    bool operator==(const ClipEntry&) const = default;
};

namespace ClipRules {
// Clipboard type names whose presence keeps a copy out of the history: the concealed,
// transient and generated markers of password managers and text tools.
const QSet<QString>& skipTypes();
// Copies marked secret by KDE and KeePassXC carry this type with the value "secret".
QString passwordHint();
// True when any of `types` is a skip type.
bool skip(const QStringList& types);
// True when the copy must not be recorded: a skip type, or the password hint set to "secret".
bool secret(const QStringList& types, const std::optional<QByteArray>& passwordHint);
// The first non-blank line with its white space collapsed, cut to `max` characters with "…".
QString label(const QString& text, int max);
} // namespace ClipRules

// The in-memory history of copies, newest first, at most 40. Never saved. Main thread only.
class ClipHistory {
public:
    static constexpr int max = 40;
    static constexpr int maxText = 100000;
    static constexpr int maxImage = 8000000;

    explicit ClipHistory(std::function<double()> now);

    const QList<ClipEntry>& entries() const { return entries_; }
    // Records one clipboard state; true when an entry went in at the top.
    bool record(const std::optional<QString>& text, const QList<QUrl>& files, const std::optional<QByteArray>& image,
                const QStringList& types, const std::optional<QString>& app);
    void remove(const QString& id);
    void clear();
    // Whether the last copy was turned away for its size (text over `maxText` characters, a
    // picture over `maxImage` bytes); false again once a copy goes in or the history is cleared.
    bool lastTooLarge() const { return tooLarge_; }

    // Called after every change of `entries` and of `lastTooLarge`.
    Subscription addListener(std::function<void()> listener) { return listeners_.add(std::move(listener)); }

private:
    void setEntries(QList<ClipEntry> entries);
    void setTooLarge(bool tooLarge);

    std::function<double()> now_;
    QList<ClipEntry> entries_;
    bool tooLarge_ = false;
    ListenerList<> listeners_;
};

} // namespace vetra
