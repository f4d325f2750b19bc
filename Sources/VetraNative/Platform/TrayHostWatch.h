#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <optional>

namespace vetra {

// Whether the desktop has a tray that can show the status icon right now. A tray often
// starts after the app at login, and may restart; a watch reports every change.
class TrayHostWatch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool present() const = 0;
    // The colour the tray asks icons to use, where it says.
    virtual std::optional<QColor> iconColourHint() const { return std::nullopt; }

signals:
    void changed();
};

// A hand-driven watch for tests.
class FakeTrayHostWatch : public TrayHostWatch {
    Q_OBJECT
public:
    using TrayHostWatch::TrayHostWatch;
    bool present() const override { return present_; }
    std::optional<QColor> iconColourHint() const override { return hint_; }
    void set(bool present, std::optional<QColor> hint = std::nullopt) {
        present_ = present;
        hint_ = hint;
        emit changed();
    }

private:
    bool present_ = false;
    std::optional<QColor> hint_;
};

// Either of two watches: the desktop has a tray when one of them sees one; the first
// one's colour hint wins.
class AnyTrayHost : public TrayHostWatch {
    Q_OBJECT
public:
    AnyTrayHost(TrayHostWatch* first, TrayHostWatch* second, QObject* parent = nullptr);
    bool present() const override;
    std::optional<QColor> iconColourHint() const override;

    // The desktop's trays: StatusNotifierItem hosts on the session bus and the XEmbed
    // tray of the X display. Made on first use, on the main thread.
    static AnyTrayHost& desktop();

private:
    QPointer<TrayHostWatch> first_;
    QPointer<TrayHostWatch> second_;
};

} // namespace vetra
