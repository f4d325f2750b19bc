#pragma once

#include "VetraCore/Shelf/ClipHistory.h"
#include "VetraCore/Support/ListenerList.h"

#include <functional>
#include <optional>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace vetra {

// What is on the clipboard now.
struct ClipboardContent {
    QStringList types; // the mime types offered
    std::optional<QString> text;
    QList<QUrl> files; // local files only; empty when any offered address is not a file
    std::optional<QByteArray> png;
    std::optional<QByteArray> passwordHint; // the x-kde-passwordManagerHint value, when offered

    // Nothing offered: what the server reports when the owner of a copy exits.
    bool empty() const { return types.isEmpty(); }
};

// The desktop's clipboard (the CLIPBOARD selection). Change notices come from the server
// (XFixes selection events underneath QClipboard); nothing is polled. Main thread only.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Reads the content; the image is converted to PNG only when `wantImage` is set.
    virtual ClipboardContent read(bool wantImage) = 0;
    // Puts the entry's files, text or image on the clipboard.
    virtual void write(const ClipEntry& entry) = 0;
    // Puts what the clipboard holds on the primary selection as well, for the programs that
    // paste the selection (xterm's Shift+Insert). Nothing where there is no selection.
    virtual void copyToSelection() = 0;
    // This process owns the clipboard (the last change was our own write).
    virtual bool ours() = 0;
    // Told after every change of the clipboard.
    virtual Subscription onChange(std::function<void()> listener) = 0;
};

// Over QGuiApplication::clipboard().
class QtClipboard : public Clipboard {
public:
    QtClipboard();
    ~QtClipboard() override;
    ClipboardContent read(bool wantImage) override;
    void write(const ClipEntry& entry) override;
    void copyToSelection() override;
    bool ours() override;
    Subscription onChange(std::function<void()> listener) override { return changes_.add(std::move(listener)); }

private:
    ListenerList<> changes_;
    QMetaObject::Connection connection_;
};

// For tests: content set by hand, changes told when asked.
class FakeClipboard : public Clipboard {
public:
    ClipboardContent content;
    bool owned = false;
    QList<ClipEntry> written;
    // The text put on the primary selection, when it was.
    std::optional<QString> selection;

    ClipboardContent read(bool wantImage) override {
        ClipboardContent c = content;
        if (!wantImage) c.png.reset();
        return c;
    }
    void write(const ClipEntry& entry) override {
        written << entry;
        owned = true;
        content = {};
        content.types << QStringLiteral("text/plain");
        content.text = entry.text;
        content.files = entry.files;
        changes_.call();
    }
    void copyToSelection() override { selection = content.text; }
    bool ours() override { return owned; }
    Subscription onChange(std::function<void()> listener) override { return changes_.add(std::move(listener)); }
    // Another program copied `next`.
    void copy(ClipboardContent next) {
        owned = false;
        content = std::move(next);
        changes_.call();
    }

private:
    ListenerList<> changes_;
};

} // namespace vetra
