#pragma once

#include <optional>
#include <QString>
#include <QStringList>

namespace vetra {

// Opens links with the desktop's default app for their scheme. Callers name the schemes a
// link may have; anything else is refused before the desktop sees it.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Nothing when the link was handed to its app, else the sentence for the user.
    virtual std::optional<QString> open(const QString& url, const QStringList& schemes) = 0;

    // The desktop's opener (GIO's default handler of the scheme), made on first use.
    static UrlOpener& desktop();
    // The scheme of a link ("https", "obsidian"), lower case; nothing when it has none.
    static std::optional<QString> schemeOf(const QString& url);
    static QString cannotOpenSentence() { return QStringLiteral("Nothing to open for that one."); }
};

// GIO: the default app registered for the scheme (x-scheme-handler/<scheme>). Unlike
// QDesktopServices, it tells when no app takes the scheme.
class GioUrlOpener : public UrlOpener {
public:
    std::optional<QString> open(const QString& url, const QStringList& schemes) override;
};

} // namespace vetra
