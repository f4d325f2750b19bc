#include "VetraNative/Notes/Views/NoteRowView.h"

#include "VetraCore/Support/Clock.h"
#include "VetraNative/Panel/Kit/CutText.h"
#include "VetraNative/Panel/Kit/KitTween.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/Theme.h"

#include <QDateTime>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vetra {

namespace noteRowDetail {

QFont rowTitleFont() { return Theme::font(Theme::Face::text, 13, 600); }
QFont timeFont() { return Theme::font(Theme::Face::figures, 11, 500); }
QFont lineFont() { return Theme::font(Theme::Face::text, 12, 500); }

constexpr double padX = 8, padY = 7, badgeSide = 30, gap = 10;

double rowNowMs() { return double(QDateTime::currentMSecsSinceEpoch()); }

} // namespace noteRowDetail

using namespace noteRowDetail;

const MotionCurve& NotesMotion::curve(const MotionCurve& preferred) { return kitMotion(preferred); }

NotesMotion::Transition NotesMotion::transition() {
    switch (kitSwap()) {
    case KitSwap::instant: return Transition::none;
    case KitSwap::fade: return Transition::fade;
    default: return Transition::scaleFade;
    }
}

NoteRowView::NoteRowView(const NoteRow& row, bool focused, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), row_(row), focused_(focused) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    press_ = new PressStyle(this);
    hoverTween_ = new KitTween(this, 0);
    ringTween_ = new KitTween(this, focused ? 1 : 0);
    presence_ = new KitTween(this, 1);
    if (action) connect(this, &QAbstractButton::clicked, this, [action] { action(); });
    setAccessibleName(accessibleLabel(row_, rowNowMs()));
}

void NoteRowView::setRow(const NoteRow& row) {
    if (row == row_) return;
    row_ = row;
    setAccessibleName(accessibleLabel(row_, rowNowMs()));
    update();
}

void NoteRowView::setFocusedMark(bool focused) {
    if (focused == focused_) return;
    focused_ = focused;
    ringTween_->animate(focused ? 1 : 0, NotesMotion::curve(Motion::snappy()));
    update();
}

void NoteRowView::enter() {
    if (NotesMotion::transition() == NotesMotion::Transition::none) return;
    presence_->set(0);
    presence_->animate(1, NotesMotion::curve(Motion::spring()));
}

QString NoteRowView::textLine(const NoteRow& row) {
    if (!row.snippet.isEmpty()) return row.snippet;
    return row.kind == NoteRow::Kind::draft ? row.place : QStringLiteral("Empty note");
}

QString NoteRowView::accessibleLabel(const NoteRow& row, double now) {
    QStringList parts;
    if (!row.title.isEmpty()) parts << row.title;
    if (row.pinned) parts << QStringLiteral("pinned");
    if (row.via == QLatin1String("voice")) parts << QStringLiteral("said out loud");
    parts << QStringLiteral("in ") + row.place;
    const QString when = NotesModel::whenWords(row.at, now, LocalCal::current());
    if (!when.isEmpty()) parts << when;
    return parts.join(QStringLiteral(", "));
}

NoteRowView::Badge NoteRowView::badge(const NoteRow& row) {
    if (row.pinned) return {QStringLiteral("pin.fill"), QStringLiteral("ink-pink"), QStringLiteral("tint-pink")};
    if (row.via == QLatin1String("voice"))
        return {QStringLiteral("waveform"), QStringLiteral("ink-blue"), QStringLiteral("tint-blue")};
    if (row.kind == NoteRow::Kind::draft) return {QStringLiteral("note.text"), {}, QStringLiteral("veil-strong")};
    return {QStringLiteral("doc.text.fill"), {}, QStringLiteral("veil-strong")};
}

QSize NoteRowView::sizeHint() const {
    const double text = QFontMetricsF(rowTitleFont()).height() + 1 + QFontMetricsF(lineFont()).height();
    return QSize(200, int(std::ceil(std::max(badgeSide, text) + 2 * padY)));
}

QSize NoteRowView::minimumSizeHint() const { return QSize(60, sizeHint().height()); }

bool NoteRowView::event(QEvent* e) {
    if (e->type() == QEvent::Enter || e->type() == QEvent::Leave) {
        hover_ = e->type() == QEvent::Enter;
        hoverTween_->animate(hover_ ? 1 : 0, NotesMotion::curve(Motion::snappy()));
    }
    return QAbstractButton::event(e);
}

void NoteRowView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = tileScheme(this);
    const QRectF card = QRectF(rect());
    const double presence = std::clamp(presence_->value(), 0.0, 1.0);
    if (presence < 1) {
        p.setOpacity(presence);
        if (NotesMotion::transition() == NotesMotion::Transition::scaleFade) {
            const double s = 0.9 + 0.1 * presence;
            p.translate(card.center());
            p.scale(s, s);
            p.translate(-card.center());
        }
    }
    press_->apply(p, card);
    QPainterPath shape;
    shape.addRoundedRect(card, 12, 12);
    const double hover = std::clamp(hoverTween_->value(), 0.0, 1.0);
    if (hover > 0) {
        QColor fill = TokenStyle::resolved(QStringLiteral("veil-strong"), scheme);
        fill.setAlphaF(fill.alphaF() * float(hover));
        p.fillPath(shape, fill);
    }
    const TokenStyle ink = TileEnvironment::ink(this);

    // Badge.
    const Badge b = badge(row_);
    const QRectF square(padX, (card.height() - badgeSide) / 2, badgeSide, badgeSide);
    QPainterPath badgeShape;
    badgeShape.addRoundedRect(square, 9, 9);
    p.fillPath(badgeShape, TokenStyle::resolved(b.fill, scheme));
    const QColor symbolInk = b.ink.isEmpty() ? ink.resolve(scheme) : TokenStyle::resolved(b.ink, scheme);
    SymbolIcons::paint(p, QRectF(square.center() - QPointF(6, 6), QSizeF(12, 12)), b.symbol, symbolInk);

    // Title line and time.
    const double left = padX + badgeSide + gap, right = card.width() - padX;
    const QFontMetricsF tm(rowTitleFont()), wm(timeFont()), lm(lineFont());
    const double textHeight = tm.height() + 1 + lm.height();
    const double top = (card.height() - textHeight) / 2;
    const QString when = NotesModel::relativeWhen(row_.at, rowNowMs(), LocalCal::current());
    const double whenWidth = wm.horizontalAdvance(when);
    const double baseline = top + tm.ascent();
    p.setFont(timeFont());
    p.setPen(TokenStyle::resolved(QStringLiteral("muted-deep"), scheme));
    p.drawText(QPointF(right - whenWidth, baseline), when);
    const double titleWidth = std::max(0.0, right - whenWidth - 6 - left);
    p.setFont(rowTitleFont());
    p.setPen(TokenStyle::resolved(QStringLiteral("ink"), scheme));
    const QString shownTitle = tm.elidedText(row_.title, Qt::ElideRight, titleWidth);
    p.drawText(QPointF(left, baseline), shownTitle);
    tipWhenCut(this, row_.title, shownTitle);

    // Text line.
    p.setFont(lineFont());
    p.setPen(TokenStyle::resolved(QStringLiteral("muted-deep"), scheme));
    const QString line = lm.elidedText(textLine(row_).simplified(), Qt::ElideRight, std::max(0.0, right - left));
    p.drawText(QPointF(left, top + tm.height() + 1 + lm.ascent()), line);

    // Focus ring.
    const double ring = std::clamp(ringTween_->value(), 0.0, 1.0);
    if (ring > 0) {
        QColor c = ink.resolve(scheme);
        c.setAlphaF(c.alphaF() * 0.5f * float(ring));
        QPainterPath inner;
        inner.addRoundedRect(card.adjusted(1, 1, -1, -1), 11, 11);
        p.setPen(QPen(c, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(inner);
    }
}

} // namespace vetra
