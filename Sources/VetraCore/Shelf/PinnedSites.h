#pragma once

#include "VetraCore/Shelf/YouTubeLink.h"
#include "VetraCore/Support/ListenerList.h"

#include <optional>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

namespace vetra {

class VetraStore;

// A web site pinned in the panel; also its stored record.
struct PinnedSite {
    QString id; // "default-..." for a built-in site, else an upper-case UUID
    QString url;
    QString title;
    std::optional<QString> browser; // desktop entry id of the browser; none = the default one
    std::optional<QString> icon;    // a known icon's address

    QString host() const;
    std::optional<YouTubeLink> youtube() const { return YouTubeLink::parse(url); }
    bool operator==(const PinnedSite&) const = default;
};

// Pure rules about web addresses and icons.
namespace SiteRules {
struct Browser {
    QString id;
    QString name;
};
// Typed text as an http(s) address with a real host, or nothing.
std::optional<QUrl> normalize(const QString& text);
// The address's host without "www.".
QString title(const QUrl& address);
// The browsers offered as "Open in" choices (desktop entry ids).
const QList<Browser>& browsers();
// Only http and https addresses with a host are ever opened.
bool openable(const QString& url);
std::optional<QString> attr(const QString& tag, const QString& name);
// Icon links of a page: touch icons first, then plain icons, resolved against `base`.
QStringList iconLinks(const QString& html, const QUrl& base);
// PNG, ICO, JPEG, GIF or WebP by their first bytes.
bool isImage(const QByteArray& bytes);
} // namespace SiteRules

// The pinned sites (store key "pinnedSites"), at most 24; the six built-in ones until the
// first change. Main thread only.
class PinnedSites {
public:
    static QString key() { return QStringLiteral("pinnedSites"); }
    static constexpr int max = 24;
    static const QList<PinnedSite>& defaults();

    explicit PinnedSites(VetraStore& store);

    const QList<PinnedSite>& sites() const { return sites_; }
    std::optional<PinnedSite> add(const QString& text, const std::optional<QString>& title = std::nullopt);
    void remove(const QString& id);
    void setBrowser(const QString& id, const std::optional<QString>& browser);
    // Moves a site to `index` of the list (clamped to its ends), the others keeping their
    // order; saves only when the order changed. False for an id that is not pinned.
    bool move(const QString& id, int index);

    Subscription addListener(std::function<void()> listener) { return listeners_.add(std::move(listener)); }

private:
    void setSites(QList<PinnedSite> sites);

    VetraStore& store_;
    QList<PinnedSite> sites_;
    ListenerList<> listeners_;
};

} // namespace vetra

namespace vetra {

struct ClipEntry;

// What kind of copy an entry is, for its badge and its second line.
enum class ClipKind { text, link, youtube, files, image };
namespace ClipKinds {
ClipKind of(const ClipEntry& entry);
QString word(ClipKind kind);
} // namespace ClipKinds

} // namespace vetra
