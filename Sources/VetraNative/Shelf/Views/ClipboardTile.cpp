#include "VetraNative/Shelf/Views/ClipboardTile.h"

#include "VetraCore/Panel/Ago.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Shelf/PinnedSites.h"
#include "VetraCore/Shelf/YouTubeLink.h"
#include "VetraNative/Panel/Agents/AgentMotion.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Panel/Kit/KitTween.h"
#include "VetraNative/Panel/Tiles/LifeParts.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Panel/Tiles/TileScroll.h"
#include "VetraNative/Shelf/ClipPaint.h"
#include "VetraNative/Shelf/ClipboardWatcher.h"
#include "VetraNative/Shelf/FileIcons.h"
#include "VetraNative/Shelf/ShelfHub.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QUuid>
#include <QVBoxLayout>

#include <cmath>

namespace vetra {

namespace cliptiledetail {

constexpr double kPadX = 8, kGap = 10, kActions = 22 * 2 + 4;

QFont labelFont(bool latest) { return Theme::font(Theme::Face::text, latest ? 15 : 13, 500); }
QFont smallFont() { return Theme::font(Theme::Face::text, 12, 500); }

double nowMs() { return double(QDateTime::currentMSecsSinceEpoch()); }

// The divider between the newest copy and the rest.
class ClipDivider : public QWidget {
public:
    explicit ClipDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(13); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRectF(8, 6, width() - 16, 1),
                                TokenStyle::resolved(QStringLiteral("hairline"), tileScheme(this)));
    }
};

} // namespace cliptiledetail

using namespace cliptiledetail;

// ---- a row --------------------------------------------------------------------------------

ClipRow::ClipRow(ShelfHub* hub, TileContext& ctx, const ClipEntry& entry, bool latest, double now,
                 QWidget* parent)
    : QAbstractButton(parent), hub_(hub), ctx_(ctx), entry_(entry), latest_(latest), now_(now) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QSizePolicy p = sizePolicy();
    p.setHeightForWidth(true);
    setSizePolicy(p);
    setToolTip(QStringLiteral("Paste"));
    setAccessibleName(QStringLiteral("Paste ") + entry.label());
    setFixedHeight(heightForWidth(280));
    hoverTween_ = new KitTween(this, 0);
    if (!entry_.files.isEmpty()) {
        // A file's badge shows its thumbnail once it is made.
        const QPointer<ClipRow> self(this);
        pictures_ = FileIcons::shared().addListener([self](const QString& path) {
            if (self && self->entry_.files.first().toLocalFile() == path) self->update();
        });
    }
    if (!hub_) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        return;
    }
    setCursor(Qt::PointingHandCursor);
    press_ = new PressStyle(this);
    ShelfHub* h = hub_;
    const ClipEntry e = entry_;
    connect(this, &QAbstractButton::clicked, this, [h, e] { h->paste(e); });
    if (h->canPlayLinks() && e.text) {
        if (const auto link = YouTubeLink::parse(*e.text)) {
            play_ = new IconButton(QStringLiteral("play.fill"), QStringLiteral("Play in the panel"), false, 22,
                                   std::nullopt, [h, link, c = &ctx_] {
                                       h->playLink(*link);
                                       c->toast(QStringLiteral("Playing in the panel"), 2.6);
                                   }, this);
            play_->hide();
        }
    }
    forget_ = new IconButton(QStringLiteral("xmark"), QStringLiteral("Forget this copy"), false, 22, std::nullopt,
                             [h, id = e.id] { h->clips().remove(id); }, this);
    forget_->hide();
    hoverTween_->onFrame = [this] { showActions(hoverTween_->value()); };
}

double ClipRow::hoverShown() const { return hoverTween_->value(); }

double ClipRow::textWidth(int width) const { return std::max(20.0, width - 2 * kPadX - badge() - kGap - kActions - 4); }

int ClipRow::labelLines(int width) const {
    if (!latest_) return 1;
    const QFontMetricsF m(labelFont(true));
    const QRectF r = m.boundingRect(QRectF(0, 0, textWidth(width), 1e5), Qt::TextWordWrap, entry_.label());
    return std::clamp(int(std::lround(r.height() / m.lineSpacing())), 1, 3);
}

int ClipRow::heightForWidth(int width) const {
    const QFontMetricsF label(labelFont(latest_));
    const QFontMetricsF small(smallFont());
    double texts;
    if (latest_) texts = small.height() + 3 + labelLines(width) * (label.height() + 2) - 2;
    else texts = label.height() + 3 + small.height();
    const double pad = latest_ ? 8 : 6;
    return int(std::ceil(pad * 2 + std::max(badge(), texts)));
}

QSize ClipRow::sizeHint() const { return QSize(280, heightForWidth(280)); }

void ClipRow::setHover(bool on) {
    // No hover looks while the panel is shut.
    on = on && ctx_.panelOpen();
    if (on == hover_) return;
    hover_ = on;
    hoverTween_->animate(on ? 1 : 0, kitMotion(Motion::snappy()));
    showActions(hoverTween_->value());
    update();
}

void ClipRow::showActions(double shown) {
    shown = std::clamp(shown, 0.0, 1.0);
    for (IconButton* button : {play_, forget_}) {
        if (!button) continue;
        button->setVisible(shown > 0.001);
        if (shown > 0.999) {
            button->setGraphicsEffect(nullptr);
            continue;
        }
        auto* look = qobject_cast<SwapEffect*>(button->graphicsEffect());
        if (!look) {
            look = new SwapEffect(button);
            button->setGraphicsEffect(look);
        }
        look->setLook({shown, 1, 0});
    }
}

void ClipRow::enterEvent(QEnterEvent*) { setHover(true); }
void ClipRow::leaveEvent(QEvent*) { setHover(false); }

void ClipRow::resizeEvent(QResizeEvent*) {
    // The newest copy's text wraps: its height follows the width the list gives it.
    if (const int h = heightForWidth(width()); h != height()) setFixedHeight(h);
    const double y = latest_ ? 8 : (height() - 22) / 2.0;
    double x = width() - kPadX - 22;
    if (forget_) forget_->move(int(x), int(y));
    x -= 22 + 4;
    if (play_) play_->move(int(x), int(y));
}

void ClipRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (press_) press_->apply(p, QRectF(rect()));
    const ThemeName scheme = tileScheme(this);
    if (const double shown = hoverTween_->value(); shown > 0.001) {
        QPainterPath wash;
        wash.addRoundedRect(QRectF(rect()), 12, 12);
        p.save();
        p.setOpacity(p.opacity() * std::clamp(shown, 0.0, 1.0));
        p.fillPath(wash, TokenStyle::resolved(QStringLiteral("wash-1"), scheme));
        p.restore();
    }
    const double pad = latest_ ? 8 : 6;
    const double side = badge();
    const double badgeY = latest_ ? pad : (height() - side) / 2.0;
    ClipPaint::kindBadge(p, QRectF(kPadX, badgeY, side, side), entry_, hub_ ? hub_->picture(entry_) : QImage());
    const double x = kPadX + side + kGap;
    const double w = textWidth(width());
    const QString age = Ago::text(entry_.at, now_ > 0 ? now_ : nowMs());
    const QFontMetricsF label(labelFont(latest_));
    const QFontMetricsF small(smallFont());
    const QColor ink = TokenStyle::resolved(QStringLiteral("ink"), scheme);
    const QColor muted = TokenStyle::resolved(QStringLiteral("muted-deep"), scheme);
    if (latest_) {
        p.setFont(smallFont());
        p.setPen(muted);
        p.drawText(QRectF(x, pad, w, small.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Latest \u00B7 ") + age);
        p.setFont(labelFont(true));
        p.setPen(ink);
        const int lines = labelLines(width());
        const QRectF box(x, pad + small.height() + 3, w, lines * (label.height() + 2));
        // Three lines at most; what does not fit ends in an ellipsis on the last.
        QString shown = entry_.label();
        const QRectF whole = label.boundingRect(QRectF(0, 0, w, 1e5), Qt::TextWordWrap, shown);
        if (whole.height() > box.height() + 1) {
            while (shown.size() > 1 &&
                   label.boundingRect(QRectF(0, 0, w, 1e5), Qt::TextWordWrap, shown + QStringLiteral("…")).height() >
                       box.height() + 1)
                shown.chop(std::max<qsizetype>(1, shown.size() / 12));
            shown += QStringLiteral("…");
        }
        p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, shown);
        return;
    }
    const double top = (height() - label.height() - 3 - small.height()) / 2.0;
    p.setFont(labelFont(false));
    p.setPen(ink);
    p.drawText(QRectF(x, top, w, label.height()), Qt::AlignLeft | Qt::AlignVCenter,
               label.elidedText(entry_.label(), Qt::ElideRight, w));
    p.setFont(smallFont());
    p.setPen(muted);
    p.drawText(QRectF(x, top + label.height() + 3, w, small.height()), Qt::AlignLeft | Qt::AlignVCenter,
               small.elidedText(ClipKinds::word(ClipKinds::of(entry_)) + QStringLiteral(" \u00B7 ") + age,
                                Qt::ElideRight, w));
}

// ---- the body -----------------------------------------------------------------------------

ClipboardBody::ClipboardBody(ShelfHub& hub, TileContext& ctx, QWidget* parent)
    : QWidget(parent), hub_(hub), ctx_(ctx), frame_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("ClipboardBody"));
    frame_->setContentsMargins(0, 0, 0, 0);
    QPointer<ClipboardBody> self(this);
    auto again = [self] {
        if (self) self->rebuild();
    };
    subs_ << hub_.clips().addListener(again) << hub_.clipboard().addListener(again);
    rebuild();
}

QList<ClipEntry> ClipboardBody::sample(double now) {
    const auto text = [now](const QString& t, double ago) {
        ClipEntry e;
        e.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        e.text = t;
        e.at = now - ago;
        return e;
    };
    ClipEntry file;
    file.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    file.files = {QUrl::fromLocalFile(QStringLiteral("/tmp/Q3 roadmap.pdf"))};
    file.at = now - 3'600'000;
    return {text(QStringLiteral("The notch should feel like it breathes: spring in, settle, and never tick while shut."),
                 20'000),
            text(QStringLiteral("https://www.youtube.com/watch?v=M7lc1UVf-VE"), 240'000),
            text(QStringLiteral("https://github.com/notmuch/notmuch/issues/41"), 900'000), file,
            text(QStringLiteral("cmake --build build --config Release"), 7'400'000)};
}

QList<ClipRow*> ClipboardBody::rows() const { return content_ ? content_->findChildren<ClipRow*>() : QList<ClipRow*>(); }

void ClipboardBody::rebuild() {
    const Face was = face_;
    const QSet<QString> before = olderIds_;
    olderIds_.clear();
    QWidget* next = nullptr;
    ClipboardWatcher& watcher = hub_.clipboard();
    if (!watcher.enabled()) {
        face_ = Face::off;
        next = new EmptyState(QStringLiteral("Keep what you copy, in memory only. Passwords are never kept."),
                              QStringLiteral("idle"), false,
                              EmptyState::Action{QStringLiteral("Turn on"), [&watcher] { watcher.setEnabled(true); }},
                              TileGlyph::standard(QStringLiteral("clipboard")), this);
    } else if (hub_.clips().entries().isEmpty()) {
        face_ = Face::empty;
        auto* sampleBox = new QWidget;
        auto* column = new QVBoxLayout(sampleBox);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        const QList<ClipEntry> demo = sample(nowMs()).mid(1);
        for (qsizetype i = 0; i < demo.size(); ++i) {
            if (i == 1) column->addWidget(new ClipDivider(sampleBox));
            column->addWidget(new ClipRow(nullptr, ctx_, demo[i], i == 0, nowMs(), sampleBox));
        }
        next = new PreviewEmpty(QStringLiteral("Copy anything"),
                                QStringLiteral("It shows up here, in memory only. Passwords are never kept."),
                                std::nullopt, sampleBox, this);
    } else {
        face_ = Face::list;
        const QList<ClipEntry>& entries = hub_.clips().entries();
        const bool moving = built_ && was == Face::list;
        for (qsizetype i = 1; i < entries.size(); ++i)
            olderIds_.insert(entries[i].id);
        if (moving)
            for (ClipRow* row : rows())
                if (!row->latest() && !olderIds_.contains(row->entry().id)) leaveInPlace(row, this);
        auto* scroll = new TileScroll(2, this);
        const double now = nowMs();
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (i == 1) scroll->addRow(new ClipDivider(scroll));
            auto* row = new ClipRow(&hub_, ctx_, entries[i], i == 0, now, scroll);
            scroll->addRow(row);
            // An older row that was not listed comes in; the newest row stands without one.
            if (moving && i > 0 && !before.contains(entries[i].id)) AgentMotion::play(row, AgentMotion::cardAway(), true);
        }
        next = scroll;
    }
    if (was == face_) keepScroll(content_, next);
    replaceFace(frame_, content_, next);
    if (built_ && was != face_ && isVisible()) AgentMotion::play(next, AgentMotion::swapAway(), true);
    built_ = true;
}

// ---- the foot -----------------------------------------------------------------------------

ClipboardFoot::ClipboardFoot(ShelfHub& hub, QWidget* parent) : QWidget(parent), hub_(hub) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    ShelfHub* h = &hub_;
    clear_ = new PindleButton(QStringLiteral("Clear"), QStringLiteral("trash"), PindleButton::Kind::soft, true,
                              [h] { h->clips().clear(); }, this);
    row->addWidget(clear_);
    row->addWidget(new PindleButton(QStringLiteral("Turn off"), QString(), PindleButton::Kind::ghost, true,
                                    [h] { h->clipboard().setEnabled(false); }, this));
    row->addStretch(1);
    QPointer<ClipboardFoot> self(this);
    auto again = [self] {
        if (self) self->follow();
    };
    subs_ << hub_.clips().addListener(again) << hub_.clipboard().addListener(again);
    follow();
}

void ClipboardFoot::follow() {
    clear_->setEnabled(!hub_.clips().entries().isEmpty());
    // The card's foot is made once: it hides itself while history is off.
    if (!hub_.clipboard().enabled()) hide();
    else if (parentWidget()) show();
}

} // namespace vetra
