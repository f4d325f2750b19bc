#include "VetraCore/Shelf/PinnedSites.h"

#include <algorithm>

#include "VetraCore/Support/JSONValue.h"
#include "VetraCore/Store/VetraStore.h"

#include <QRegularExpression>
#include <QUuid>

namespace vetra {

namespace {

std::optional<QList<PinnedSite>> pinnedSitesFromJSON(const JSONValue& value) {
    auto array = value.array();
    if (!array) return std::nullopt;
    QList<PinnedSite> sites;
    for (const JSONValue& v : *array) {
        auto text = [&](const char* k) -> std::optional<QString> {
            auto m = v[QString::fromLatin1(k)];
            return m ? m->string() : std::nullopt;
        };
        auto id = text("id"), url = text("url"), title = text("title");
        if (!id || !url || !title) return std::nullopt;
        PinnedSite site{*id, *url, *title, text("browser"), text("icon")};
        // An optional member that is there but not text makes the record unreadable.
        if (v[QStringLiteral("browser")] && !site.browser) return std::nullopt;
        if (v[QStringLiteral("icon")] && !site.icon) return std::nullopt;
        sites << site;
    }
    return sites;
}

JSONValue pinnedSiteJSON(const PinnedSite& site) {
    JSONObject o{{QStringLiteral("id"), site.id}, {QStringLiteral("url"), site.url},
                 {QStringLiteral("title"), site.title}};
    if (site.browser) o.insert(QStringLiteral("browser"), *site.browser);
    if (site.icon) o.insert(QStringLiteral("icon"), *site.icon);
    return JSONValue(std::move(o));
}

bool siteHasSpace(const QString& text) {
    for (QChar c : text)
        if (c.isSpace()) return true;
    return false;
}

} // namespace

QString PinnedSite::host() const {
    const QUrl parsed(url);
    return parsed.isValid() ? parsed.host() : QString();
}

std::optional<QUrl> SiteRules::normalize(const QString& raw) {
    QString text = raw.trimmed();
    if (text.isEmpty() || siteHasSpace(text)) return std::nullopt;
    if (!text.contains(QStringLiteral("://"))) text.prepend(QStringLiteral("https://"));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QStringLiteral("https") && scheme != QStringLiteral("http")) return std::nullopt;
    const QString host = url.host();
    if (host.isEmpty()) return std::nullopt;
    if (!host.contains(u'.') && host != QStringLiteral("localhost")) return std::nullopt;
    if (host.startsWith(u'.') || host.endsWith(u'.')) return std::nullopt;
    return url;
}

QString SiteRules::title(const QUrl& address) {
    QString t = address.host().isEmpty() ? address.toString() : address.host();
    if (t.startsWith(QStringLiteral("www."))) t = t.mid(4);
    return t;
}

const QList<SiteRules::Browser>& SiteRules::browsers() {
    static const QList<Browser> list{{QStringLiteral("google-chrome"), QStringLiteral("Chrome")},
                                     {QStringLiteral("chromium"), QStringLiteral("Chromium")},
                                     {QStringLiteral("firefox-esr"), QStringLiteral("Firefox")},
                                     {QStringLiteral("firefox"), QStringLiteral("Firefox")}};
    return list;
}

bool SiteRules::openable(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QStringLiteral("https") || scheme == QStringLiteral("http");
}

std::optional<QString> SiteRules::attr(const QString& tag, const QString& name) {
    const QRegularExpression re(QStringLiteral("(?i)\\b") + name +
                                QStringLiteral("\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"));
    const auto m = re.match(tag);
    if (!m.hasMatch()) return std::nullopt;
    for (int g = 1; g <= 3; ++g)
        if (m.capturedStart(g) >= 0) return m.captured(g);
    return std::nullopt;
}

QStringList SiteRules::iconLinks(const QString& html, const QUrl& base) {
    static const QRegularExpression link(QStringLiteral("(?i)<link\\b[^>]*>"));
    QStringList touch, plain;
    auto it = link.globalMatch(html);
    while (it.hasNext()) {
        const QString tag = it.next().captured(0);
        auto rel = attr(tag, QStringLiteral("rel"));
        if (!rel) continue;
        const QString lower = rel->toLower();
        if (!lower.contains(QStringLiteral("icon"))) continue;
        auto href = attr(tag, QStringLiteral("href"));
        if (!href) continue;
        const QString h = href->toLower();
        if (h.endsWith(QStringLiteral(".svg")) || h.startsWith(QStringLiteral("data:"))) continue;
        QString cleaned = *href;
        cleaned.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        const QUrl resolved = base.resolved(QUrl(cleaned));
        if (!resolved.isValid()) continue;
        if (resolved.scheme() != QStringLiteral("https") && resolved.scheme() != QStringLiteral("http")) continue;
        (lower.contains(QStringLiteral("apple-touch-icon")) ? touch : plain) << resolved.toString(QUrl::FullyEncoded);
    }
    return touch + plain;
}

bool SiteRules::isImage(const QByteArray& b) {
    if (b.size() < 4) return false;
    if (b.startsWith("\x89PNG")) return true;
    if (b.startsWith(QByteArray("\x00\x00\x01\x00", 4))) return true;
    if (b.startsWith("\xFF\xD8\xFF")) return true;
    if (b.startsWith("GIF")) return true;
    return b.size() >= 12 && b.startsWith("RIFF") && b.mid(8, 4) == "WEBP";
}

const QList<PinnedSite>& PinnedSites::defaults() {
    static const QList<PinnedSite> list{
        {QStringLiteral("default-gmail"), QStringLiteral("https://mail.google.com/"), QStringLiteral("Gmail"),
         std::nullopt, QStringLiteral("https://ssl.gstatic.com/ui/v1/icons/mail/rfr/gmail.ico")},
        {QStringLiteral("default-calendar"), QStringLiteral("https://calendar.google.com/"),
         QStringLiteral("Calendar"), std::nullopt,
         QStringLiteral("https://calendar.google.com/googlecalendar/images/favicons_2020q4/calendar_31.ico")},
        {QStringLiteral("default-youtube"), QStringLiteral("https://www.youtube.com/"), QStringLiteral("YouTube"),
         std::nullopt, std::nullopt},
        {QStringLiteral("default-github"), QStringLiteral("https://github.com/"), QStringLiteral("GitHub"),
         std::nullopt, QStringLiteral("https://github.githubassets.com/favicons/favicon.png")},
        {QStringLiteral("default-claude"), QStringLiteral("https://claude.ai/"), QStringLiteral("Claude"),
         std::nullopt, QStringLiteral("https://claude.ai/apple-touch-icon.png")},
        {QStringLiteral("default-notion"), QStringLiteral("https://www.notion.so/"), QStringLiteral("Notion"),
         std::nullopt, QStringLiteral("https://www.notion.so/front-static/logo-ios.png")},
    };
    return list;
}

PinnedSites::PinnedSites(VetraStore& store) : store_(store), sites_(defaults()) {
    if (auto stored = store_.value(key()))
        if (auto sites = pinnedSitesFromJSON(*stored)) sites_ = *sites;
    // Stored addresses are checked again: a record edited by hand never opens another scheme.
    QList<PinnedSite> safe;
    for (const PinnedSite& s : sites_)
        if (SiteRules::openable(s.url)) safe << s;
    sites_ = safe;
}

std::optional<PinnedSite> PinnedSites::add(const QString& text, const std::optional<QString>& title) {
    auto address = SiteRules::normalize(text);
    if (!address) return std::nullopt;
    const QString absolute = address->toString(QUrl::FullyEncoded);
    for (const PinnedSite& s : sites_)
        if (s.url == absolute) return s;
    if (sites_.size() >= max) return std::nullopt;
    QString name = title ? title->trimmed() : QString();
    if (name.isEmpty()) name = SiteRules::title(*address);
    PinnedSite site{QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), absolute, name, std::nullopt,
                    std::nullopt};
    QList<PinnedSite> next = sites_;
    next << site;
    setSites(std::move(next));
    return site;
}

void PinnedSites::remove(const QString& id) {
    QList<PinnedSite> next;
    for (const PinnedSite& s : sites_)
        if (s.id != id) next << s;
    setSites(std::move(next));
}

bool PinnedSites::move(const QString& id, int index) {
    const auto it = std::find_if(sites_.begin(), sites_.end(), [&](const PinnedSite& s) { return s.id == id; });
    if (it == sites_.end()) return false;
    const int from = int(it - sites_.begin());
    const int to = std::clamp(index, 0, int(sites_.size()) - 1);
    if (from == to) return true;
    QList<PinnedSite> next = sites_;
    next.move(from, to);
    setSites(std::move(next));
    return true;
}

void PinnedSites::setBrowser(const QString& id, const std::optional<QString>& browser) {
    for (int i = 0; i < sites_.size(); ++i) {
        if (sites_[i].id != id) continue;
        if (sites_[i].browser == browser) return;
        QList<PinnedSite> next = sites_;
        next[i].browser = browser;
        setSites(std::move(next));
        return;
    }
}

void PinnedSites::setSites(QList<PinnedSite> sites) {
    const bool changed = sites != sites_;
    sites_ = std::move(sites);
    JSONArray array;
    for (const PinnedSite& s : sites_) array << pinnedSiteJSON(s);
    store_.write(JSONObject{{key(), JSONValue(std::move(array))}});
    if (changed) listeners_.call();
}

} // namespace vetra

#include "VetraCore/Shelf/ClipHistory.h"

namespace vetra {

ClipKind ClipKinds::of(const ClipEntry& e) {
    if (!e.files.isEmpty()) return ClipKind::files;
    if (e.image) return ClipKind::image;
    if (!e.text) return ClipKind::text;
    if (YouTubeLink::parse(*e.text)) return ClipKind::youtube;
    if (!SiteRules::normalize(*e.text)) return ClipKind::text;
    const QString t = e.text->trimmed();
    if (t.contains(QStringLiteral("://")) || t.startsWith(QStringLiteral("www."))) return ClipKind::link;
    return ClipKind::text;
}

QString ClipKinds::word(ClipKind kind) {
    switch (kind) {
    case ClipKind::text: return QStringLiteral("Text");
    case ClipKind::link: return QStringLiteral("Link");
    case ClipKind::youtube: return QStringLiteral("YouTube");
    case ClipKind::files: return QStringLiteral("Files");
    case ClipKind::image: return QStringLiteral("Image");
    }
    return {};
}

} // namespace vetra
