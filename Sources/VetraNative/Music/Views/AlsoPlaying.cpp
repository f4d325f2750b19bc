#include "VetraNative/Music/Views/AlsoPlaying.h"

#include "VetraNative/Music/NowPlayingService.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/IconViews.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace vetra {

namespace {
// Row: 5 points above, 9 below, 6 at the sides; 36-point cover, 10 between items.
constexpr double kTop = 5, kSide = 6, kCover = 36, kGap = 10, kButton = 28;
QColor token(const char* name, const QWidget* on) { return TokenStyle::resolved(QLatin1String(name), tileScheme(on)); }
} // namespace

void paintCover(QPainter& p, const QRectF& square, const QImage& art, double radius, const QWidget* on) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(square, radius, radius);
    p.fillPath(shape, token("tint-pink", on));
    if (!art.isNull()) {
        p.setClipPath(shape);
        const QSizeF fill = QSizeF(art.size()).scaled(square.size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(square.center() - QPointF(fill.width() / 2, fill.height() / 2), fill), art);
    } else {
        const double note = square.width() * 0.34;
        SymbolIcons::paint(p, QRectF(square.center() - QPointF(note / 2, note / 2), QSizeF(note, note)),
                           QStringLiteral("music.note"), token("ink-pink", on));
    }
    p.restore();
}

double paintSourceTag(QPainter& p, QPointF origin, const SourceTag& tag, double maxWidth, const QWidget* on) {
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double dpr = on ? on->devicePixelRatioF() : 1;
    double x = origin.x();
    if (const auto icon = AppIcons::icon(tag.desktopId, int(std::ceil(14 * dpr)))) {
        QImage shown = *icon;
        if (monochromeLook()) shown = shown.convertToFormat(QImage::Format_Grayscale8);
        p.drawImage(QRectF(x, origin.y(), 14, 14), shown);
    } else {
        SymbolIcons::paint(p, QRectF(x + 1.5, origin.y() + 1.5, 11, 11), tag.symbol, token("ink-pink", on));
    }
    x += 14 + 5;
    const QFont font = Theme::font(Theme::Face::text, 12, 600);
    p.setFont(font);
    p.setPen(token("muted-deep", on));
    const QFontMetricsF m(font);
    const QString name = m.elidedText(tag.name, Qt::ElideRight, std::max(0.0, maxWidth - (x - origin.x())));
    p.drawText(QRectF(x, origin.y() - 2, maxWidth, 18), Qt::AlignLeft | Qt::AlignVCenter, name);
    p.restore();
    return x - origin.x() + m.horizontalAdvance(name);
}

AlsoPlaying::AlsoPlaying(NowPlayingService& service, NowPlaying np, QWidget* parent)
    : QWidget(parent), service_(service), np_(std::move(np)) {
    const bool playing = np_.playing();
    const QString label = (playing ? QStringLiteral("Pause ") : QStringLiteral("Play ")) + np_.sourceName();
    NowPlayingService* to = &service_;
    toggle_ = new IconButton(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"), label, false, kButton,
                             std::nullopt, [to] { to->send(MediaCommand::toggle()); }, this);
    toggle_->setEnabled(np_.controls.canToggle());
    setToolTip(np_.title);
    setFixedHeight(int(kTop + kCover + 5 + 4));
    connect(&service_, &NowPlayingService::updated, this, qOverload<>(&QWidget::update));
}

void AlsoPlaying::resizeEvent(QResizeEvent*) {
    toggle_->setGeometry(int(width() - kSide - kButton), int(kTop + (kCover - kButton) / 2), int(kButton), int(kButton));
}

void AlsoPlaying::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintCover(p, QRectF(kSide, kTop, kCover, kCover), service_.artwork(), 8, this);
    const double x = kSide + kCover + kGap;
    const double room = std::max(0.0, width() - kSide - kButton - kGap - x);
    const QFont title = Theme::font(Theme::Face::text, 13, 600);
    p.setFont(title);
    p.setPen(token("ink", this));
    p.drawText(QRectF(x, kTop + 1, room, 18), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(title).elidedText(np_.title, Qt::ElideRight, room));
    paintSourceTag(p, QPointF(x, kTop + 21), SourceTag::of(np_), room, this);
}

} // namespace vetra
