#include "VetraNative/Panel/Tiles/TileMatchRow.h"

#include "VetraNative/Panel/Kit/CutText.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Panel/Tiles/TileScroll.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/Theme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace vetra {

namespace {
QFont matchNameFont() { return Theme::font(Theme::Face::text, 14, 600); }
QFont matchDetailFont() { return Theme::font(Theme::Face::text, 12, 500); }
} // namespace

TileMatchRow::TileMatchRow(const Look& look, const QString& name, const QString& detail, bool on, std::function<void()> action,
                           std::function<void()> hovered, QWidget* parent)
    : QAbstractButton(parent), look_(look), name_(name), detail_(detail), on_(on), hovered_(std::move(hovered)),
      press_(new PressStyle(this)) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
}

void TileMatchRow::setOn(bool on) {
    if (on_ == on) return;
    on_ = on;
    update();
}

void TileMatchRow::light(TileScroll* scroll, const QList<QWidget*>& rows, int pick) {
    bool moved = false;
    for (int i = 0; i < rows.size(); ++i) {
        auto* row = static_cast<TileMatchRow*>(rows[i]);
        if (i == pick && !row->on()) moved = true;
        row->setOn(i == pick);
    }
    if (moved && scroll) scroll->reveal(rows[pick], TileScroll::RevealAt::nearest);
}

QSize TileMatchRow::sizeHint() const {
    int h = QFontMetrics(matchNameFont()).height();
    if (!detail_.isEmpty()) h += QFontMetrics(matchDetailFont()).height();
    return {200, int(h + 2 * look_.padY)};
}

bool TileMatchRow::event(QEvent* e) {
    if (e->type() == QEvent::HoverEnter && hovered_) hovered_();
    return QAbstractButton::event(e);
}

void TileMatchRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    press_->apply(p, QRectF(rect()));
    const ThemeName scheme = tileScheme(this);
    if (on_) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        p.fillPath(path, TokenStyle::resolved(QStringLiteral("veil"), scheme));
    }
    const QSizeF s = look_.symbolSize;
    SymbolIcons::paint(p, QRectF(look_.padX, (height() - s.height()) / 2.0, s.width(), s.height()), look_.symbol,
                       TokenStyle::resolved(look_.symbolInk, scheme));
    const QFont nameFont = matchNameFont();
    const QFont detailFont = matchDetailFont();
    const double x = look_.padX + s.width() + 10;
    const double w = width() - x - look_.padX;
    const int nameHeight = QFontMetrics(nameFont).height();
    double y = look_.padY;
    p.setFont(nameFont);
    p.setPen(TokenStyle::resolved(QStringLiteral("ink"), scheme));
    const QString shownName = QFontMetrics(nameFont).elidedText(name_, Qt::ElideRight, int(w));
    const QString shownDetail = QFontMetrics(detailFont).elidedText(detail_, Qt::ElideRight, int(w));
    p.drawText(QRectF(x, y, w, nameHeight), Qt::AlignLeft | Qt::AlignVCenter, shownName);
    tipWhenCut(this, detail_.isEmpty() ? name_ : name_ + QLatin1Char('\n') + detail_,
               detail_.isEmpty() ? shownName : shownName + QLatin1Char('\n') + shownDetail);
    if (detail_.isEmpty()) return;
    y += nameHeight;
    p.setFont(detailFont);
    p.setPen(TokenStyle::resolved(QStringLiteral("muted-deep"), scheme));
    p.drawText(QRectF(x, y, w, QFontMetrics(detailFont).height()), Qt::AlignLeft | Qt::AlignVCenter, shownDetail);
}

} // namespace vetra
