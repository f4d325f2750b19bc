#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace vetra {

// The desktop's applications as their desktop entries describe them, found by the name a
// person says, and started through GIO. Blocking (it reads the entries); safe from a worker
// thread.
class DesktopApps {
public:
    struct Entry {
        QString id;          // "firefox-esr.desktop"
        QString name;        // "Firefox ESR"
        QString genericName; // "Web Browser"
        QString executable;  // "firefox-esr"
        QString command;     // the entry's command line, for the person to read
        bool operator==(const Entry&) const = default;
    };
    virtual ~DesktopApps() = default;
    virtual QList<Entry> entries() = 0;
    // Starts the entry's program; false when it could not be started.
    virtual bool launch(const QString& id) = 0;
    // Starts the default app of a link scheme (x-scheme-handler/<scheme>) with no link; false
    // when there is none or it did not start.
    virtual bool launchSchemeHandler(const QString& scheme) = 0;

    // The best entry for a spoken name, comparing without case, spaces or punctuation: the
    // same name, then the same id or program, then the same generic name, then a name that
    // starts with it. Nothing for an empty name or no such entry.
    static std::optional<Entry> match(const QList<Entry>& entries, const QString& name);
};

// GIO's view of the entries in the XDG data folders, those meant to be shown.
class GioDesktopApps : public DesktopApps {
public:
    QList<Entry> entries() override;
    bool launch(const QString& id) override;
    bool launchSchemeHandler(const QString& scheme) override;
};

} // namespace vetra
