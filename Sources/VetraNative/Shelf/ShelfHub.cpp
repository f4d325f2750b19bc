#include "VetraNative/Shelf/ShelfHub.h"

#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Platform/Clipboard.h"
#include "VetraNative/Platform/WebBrowsers.h"
#include "VetraNative/Platform/X11Connection.h"
#include "VetraNative/Support/NetworkHTTP.h"
#include "VetraNative/System/Visibility.h"
#include "VetraCore/Panel/TileContext.h"

#include <QDateTime>
#include <QDir>
#include <QPointer>

namespace vetra {

ShelfHub::Desktop ShelfHub::desktop() {
    Desktop d;
    d.files = std::make_unique<LocalShelfFiles>();
    d.clipboard = std::make_unique<QtClipboard>();
    d.keys = std::make_unique<X11PasteKeys>(X11Connection::shared());
    d.browsers = std::make_unique<GioWebBrowsers>();
    return d;
}

ShelfHub::Deps ShelfHub::forApp(const Desktop& desktop, TileContext& ctx) {
    Deps d;
    TileContext* context = &ctx;
    d.store = &VetraStore::shared();
    d.files = desktop.files.get();
    d.http = &NetworkHTTP::shared();
    d.iconDir = QDir(VetraStore::defaultDir()).filePath(QStringLiteral("Favicons"));
    d.clipboard = desktop.clipboard.get();
    d.keys = desktop.keys.get();
    d.browsers = desktop.browsers.get();
    d.now = [] { return double(QDateTime::currentMSecsSinceEpoch()); };
    d.screensOn = [] { return Visibility::shared().state().screensOn; };
    d.tell = [context](const QString& text) { context->toast(text, 2.6); };
    d.tellOnPill = pillOf(ctx);
    d.collapse = [context] {
        context->collapse();
    };
    d.ask = [context](const PeekAsk& ask) { return context->peekAsk(ask); };
    d.focusMode = [context] { return context->focusMode(); };
    d.offscreen = Env::offscreen();
    return d;
}

std::function<void(const QString&, const QString&)> ShelfHub::pillOf(TileContext& ctx) {
    TileContext* context = &ctx;
    return [context](const QString& title, const QString& sub) {
        context->peek(title, sub, 4000);
    };
}

ShelfHub::ShelfHub(Deps deps)
    : deps_(std::move(deps)), shelf_(*deps_.store, *deps_.files, deps_.now), clips_(deps_.now),
      sites_(*deps_.store), icons_(deps_.iconDir, *deps_.http) {}

ShelfHub::~ShelfHub() = default;

void ShelfHub::playLink(const YouTubeLink& link) {
    if (deps_.playLink) deps_.playLink(link);
}

ClipboardWatcher& ShelfHub::clipboard() {
    if (!clipboard_) {
        ClipboardWatcher::Deps d;
        d.history = &clips_;
        d.clipboard = deps_.clipboard;
        d.store = deps_.store;
        d.screensOn = deps_.screensOn;
        PasteKeys* keys = deps_.keys;
        d.frontApp = [keys]() -> std::optional<QString> {
            if (!keys) return std::nullopt;
            auto w = keys->front();
            if (!w || w->program.isEmpty()) return std::nullopt;
            return w->program;
        };
        clipboard_ = std::make_unique<ClipboardWatcher>(std::move(d));
        // A copy is not a request to play: a video link copied asks on the pill first, unless
        // focus mode is on.
        if (deps_.playLink && deps_.ask) clipboard_->onYouTube = [this](const YouTubeLink& link) { askToPlay(link); };
    }
    return *clipboard_;
}

void ShelfHub::askToPlay(const YouTubeLink& link) {
    if (deps_.focusMode && deps_.focusMode()) return;
    PeekAsk ask;
    ask.id = playLinkAskId(link);
    ask.title = playLinkTitle();
    ask.sub = playLinkSub();
    ask.ms = 8000;
    ask.yes = QStringLiteral("Play");
    ask.no = QStringLiteral("Not now");
    ask.tone = NoticeGlow::Tone::info();
    QPointer<ShelfHub> self(this);
    ask.approve = [self, link] {
        if (!self || !self->deps_.playLink) return;
        self->deps_.playLink(link);
        if (self->deps_.showPlayer) self->deps_.showPlayer();
        if (self->deps_.tell) self->deps_.tell(playingSentence());
    };
    ask.deny = [] {};
    deps_.ask(ask);
}

QString ShelfHub::keptSentence(const ShelfModel::Added& added) {
    QString said = added.kept == 1 ? QStringLiteral("Kept on the shelf")
                                   : QString::number(added.kept) + QStringLiteral(" files kept on the shelf");
    if (added.leftOut > 0)
        said += QStringLiteral("; %1 left out, as the shelf holds %2").arg(added.leftOut).arg(ShelfModel::max);
    return said;
}

bool ShelfHub::drop(const QList<QUrl>& urls) {
    const ShelfModel::Added added = shelf_.keep(urls);
    if (added.kept == 0) return false;
    if (deps_.tell) deps_.tell(keptSentence(added));
    return true;
}

std::optional<PasteWindow> ShelfHub::front() { return deps_.keys ? deps_.keys->front() : std::nullopt; }

bool ShelfHub::windowActive(quint32 window) const { return deps_.keys && deps_.keys->isActive(window); }

QCoro::Task<void> ShelfHub::paste(ClipEntry entry) {
    const auto target = front();
    clipboard().put(entry);
    if (deps_.offscreen) co_return;
    if (!target || !deps_.keys) {
        // Nothing to paste into: the panel stays open, and its toast says so.
        if (deps_.tell) deps_.tell(pasteByHandSentence());
        co_return;
    }
    if (deps_.collapse) deps_.collapse();
    co_await pasteInto(target);
}

QCoro::Task<bool> ShelfHub::pasteInto(std::optional<PasteWindow> target) {
    if (deps_.offscreen) co_return false;
    if (!target || !deps_.keys) {
        notPasted();
        co_return false;
    }
    // A terminal takes Control+V for itself: it gets Shift+Insert, with the text on the
    // primary selection too for the terminals that paste the selection with it.
    const QStringList userTerminals =
        PasteTargets::userTerminals(deps_.store ? (*deps_.store)[PasteTargets::storeKey()] : std::nullopt);
    const PasteTargets::Keys keys = PasteTargets::keysFor(target->windowClass, userTerminals);
    if (keys == PasteTargets::Keys::shiftInsert && deps_.clipboard) deps_.clipboard->copyToSelection();
    const PasteKeys::Outcome outcome = co_await deps_.keys->paste(*target, keys);
    if (outcome == PasteKeys::Outcome::pasted) co_return true;
    VLOG(QStringLiteral("shelf: not pasted into %1 (%2)").arg(target->program).arg(int(outcome)));
    notPasted();
    co_return false;
}

void ShelfHub::notPasted() {
    if (deps_.tellOnPill)
        deps_.tellOnPill(pasteByHandTitle(), pasteByHandHint());
    else if (deps_.tell)
        deps_.tell(pasteByHandSentence());
}

QImage ShelfHub::picture(const ClipEntry& entry) {
    if (!entry.image) return {};
    if (auto it = pictures_.constFind(entry.id); it != pictures_.cend()) return *it;
    if (pictures_.size() > 60) pictures_.clear();
    QImage image;
    if (image.loadFromData(*entry.image)) pictures_.insert(entry.id, image);
    else pictures_.remove(entry.id);
    return image;
}

std::optional<ShelfHub::App> ShelfHub::app(const std::optional<QString>& program) {
    if (!program || program->isEmpty()) return std::nullopt;
    App a;
    a.name = *program;
    a.icon = QIcon::fromTheme(program->toLower());
    return a;
}

void ShelfHub::unpin(const PinnedSite& site) {
    sites_.remove(site.id);
    for (const PinnedSite& s : sites_.sites())
        if (s.host() == site.host()) return;
    icons_.forget(site.host());
}

void ShelfHub::openInBrowser(const PinnedSite& site) {
    // Checked again here: only http and https leave for a browser.
    if (!SiteRules::openable(site.url) || !deps_.browsers) return;
    if (auto problem = deps_.browsers->open(site.url, site.browser); problem && deps_.tell) deps_.tell(*problem);
}

QList<SiteRules::Browser> ShelfHub::browsers() {
    QList<SiteRules::Browser> out;
    if (!deps_.browsers) return out;
    for (const SiteRules::Browser& b : SiteRules::browsers())
        if (deps_.browsers->installed(b.id)) out << b;
    return out;
}

} // namespace vetra
