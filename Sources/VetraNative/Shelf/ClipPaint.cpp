#include "VetraNative/Shelf/ClipPaint.h"
#include "VetraNative/Shelf/FileIcons.h"

#include "VetraCore/Panel/Ago.h"
#include "VetraCore/Shelf/PinnedSites.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/Theme.h"

#include <QPainter>
#include <algorithm>
#include <QPainterPath>

namespace vetra {

namespace {
QColor clipToken(const char* token) { return Theme::ns(QString::fromLatin1(token)); }

// The picker's lilac wash: the accent ink thinned, so it reads on light and dark cards alike.
QColor clipWash() {
    QColor c = clipToken("ink-violet");
    c.setAlphaF(0.16);
    return c;
}
} // namespace

void ClipPaint::kindBadge(QPainter& p, const QRectF& sq, const ClipEntry& entry, const QImage& picture) {
    const ClipKind kind = ClipKinds::of(entry);
    if (kind == ClipKind::files) {
        // The first file's own picture: its thumbnail once made, else the icon of its type.
        const QString path = entry.files.first().toLocalFile();
        FileIcons& icons = FileIcons::shared();
        FileIcons::paint(p, sq, icons.icon(path, int(std::ceil(sq.width() * 2))), icons.thumbnail(path, int(sq.width())));
        return;
    }
    QPainterPath shape;
    if (kind == ClipKind::image && !picture.isNull()) {
        shape.addRoundedRect(sq, sq.width() * 0.22, sq.width() * 0.22);
        p.save();
        p.setClipPath(shape);
        const QImage filled = picture.scaled(sq.size().toSize() * 2, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        const QRectF source((filled.width() - sq.width() * 2) / 2, (filled.height() - sq.height() * 2) / 2,
                            sq.width() * 2, sq.height() * 2);
        p.drawImage(sq, filled, source);
        p.restore();
    } else {
        shape.addRoundedRect(sq, sq.width() * 0.3, sq.width() * 0.3);
        const bool video = kind == ClipKind::youtube;
        p.fillPath(shape, clipToken(video ? "tint-pink" : "veil-strong"));
        static const char* symbols[] = {"text.alignleft", "link", "play.rectangle.fill", "doc.fill", "photo"};
        const double s = sq.width() * 0.42;
        SymbolIcons::paint(p, QRectF(sq.center().x() - s / 2, sq.center().y() - s / 2, s, s),
                           QString::fromLatin1(symbols[int(kind)]), clipToken(video ? "ink-pink" : "ink"));
    }
    p.save();
    p.setPen(QPen(clipToken("hairline"), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    p.restore();
}

double ClipPaint::keyCap(QPainter& p, const QPointF& at, const QString& text, bool on, bool key) {
    p.save();
    p.setFont(Theme::font(Theme::Face::text, 11, 600));
    const double w = std::max(22.0, p.fontMetrics().horizontalAdvance(text) + 12.0);
    const QRectF r(at.x(), at.y() - 10, w, 20);
    QPainterPath shape;
    shape.addRoundedRect(r, 6, 6);
    if (key) p.fillPath(shape.translated(0, 1), QColor(0, 0, 0, 20));
    p.fillPath(shape, clipToken(on || key ? "raised" : "veil-strong"));
    if (key) {
        p.setPen(QPen(clipToken("hairline"), 1));
        p.drawPath(shape);
    }
    p.setPen(on ? clipToken("ink-violet") : key ? clipToken("ink") : clipToken("muted-deep"));
    p.drawText(r, Qt::AlignCenter, text);
    p.restore();
    return at.x() + w;
}

void ClipPaint::row(QPainter& p, const QRectF& rect, const Row& r, double now) {
    p.save();
    if (r.on && r.wash) {
        QPainterPath hl;
        hl.addRoundedRect(rect, 14, 14);
        p.fillPath(hl, clipWash());
    }
    const QRectF inner = rect.adjusted(12, 0, -12, 0);
    const QRectF badgeRect(inner.left(), inner.center().y() - 18, 36, 36);
    kindBadge(p, badgeRect, r.entry, r.picture);
    if (!r.appIcon.isNull())
        r.appIcon.paint(&p, QRect(int(badgeRect.right() - 13), int(badgeRect.bottom() - 13), 18, 18));
    double right = inner.right();
    if (r.copied) {
        // The mark comes in faded and grown from 0.9.
        p.save();
        const double grow = 0.9 + 0.1 * r.copiedShown;
        const QPointF c(right - 17, inner.center().y());
        p.setOpacity(p.opacity() * std::clamp(r.copiedShown, 0.0, 1.0));
        p.translate(c);
        p.scale(grow, grow);
        p.translate(-c);
        const QRectF mark(right - 34, inner.center().y() - 11, 34, 22);
        QPainterPath cap;
        cap.addRoundedRect(mark, 11, 11);
        p.fillPath(cap, clipToken("ink-violet"));
        SymbolIcons::paint(p, QRectF(mark.center().x() - 6, mark.center().y() - 6, 12, 12), QStringLiteral("checkmark"),
                           clipToken("on-accent"));
        p.restore();
        right -= 34 + 12;
    } else if (r.number > 0) {
        const QString text = QStringLiteral("Ctrl %1").arg(r.number);
        p.setFont(Theme::font(Theme::Face::text, 11, 600));
        const double w = std::max(22.0, p.fontMetrics().horizontalAdvance(text) + 12.0);
        keyCap(p, QPointF(right - w, inner.center().y()), text, r.on, false);
        right -= w + 12;
    }
    const QString age = Ago::text(r.entry.at, now);
    p.setFont(Theme::font(Theme::Face::text, 12, 500));
    const double ageW = p.fontMetrics().horizontalAdvance(age);
    p.setPen(clipToken("muted-deep"));
    p.drawText(QRectF(right - ageW, inner.top(), ageW, inner.height()), Qt::AlignVCenter | Qt::AlignRight, age);
    right -= ageW + 12;
    const QRectF text(badgeRect.right() + 12, inner.top(), right - badgeRect.right() - 12, inner.height());
    p.setFont(Theme::font(Theme::Face::text, 15, 500));
    p.setPen(clipToken("ink"));
    const QFontMetricsF big(p.font());
    p.drawText(QRectF(text.left(), text.center().y() - big.height() - 1, text.width(), big.height()),
               Qt::AlignLeft | Qt::AlignVCenter, big.elidedText(r.entry.label(), Qt::ElideRight, text.width()));
    QString second = ClipKinds::word(ClipKinds::of(r.entry));
    if (!r.appName.isEmpty()) second += QStringLiteral(" · from ") + r.appName;
    p.setFont(Theme::font(Theme::Face::text, 12, 500));
    p.setPen(clipToken("muted-deep"));
    const QFontMetricsF small(p.font());
    p.drawText(QRectF(text.left(), text.center().y() + 1, text.width(), small.height()), Qt::AlignLeft | Qt::AlignVCenter,
               small.elidedText(second, Qt::ElideRight, text.width()));
    p.restore();
}

void ClipPaint::badge(QPainter& p, const QPointF& rc, const QString& text) {
    p.save();
    p.setFont(Theme::font(Theme::Face::text, 12, 500));
    const double tw = p.fontMetrics().horizontalAdvance(text);
    const double w = 10 + 12 + 6 + tw + 10;
    const QRectF r(rc.x() - w, rc.y() - 12, w, 24);
    QPainterPath cap;
    cap.addRoundedRect(r, 12, 12);
    p.fillPath(cap, clipWash());
    SymbolIcons::paint(p, QRectF(r.left() + 10, r.center().y() - 6, 12, 12), QStringLiteral("doc.on.clipboard.fill"),
                       clipToken("ink-violet"));
    p.setPen(clipToken("ink-violet"));
    p.drawText(QRectF(r.left() + 28, r.top(), tw + 2, r.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    p.restore();
}

void ClipPaint::emptyState(QPainter& p, const QRectF& rect, const QString& text, const QString& action) {
    p.save();
    const double g = 34;
    SymbolIcons::paint(p, QRectF(rect.center().x() - g / 2, rect.center().y() - 62, g, g),
                       QStringLiteral("doc.on.clipboard.fill"), clipToken("muted"));
    p.setFont(Theme::font(Theme::Face::text, 14, 500));
    p.setPen(clipToken("muted-deep"));
    p.drawText(QRectF(rect.left(), rect.center().y() - 18, rect.width(), 48), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
               text);
    if (!action.isEmpty()) {
        p.setFont(Theme::font(Theme::Face::text, 13, 600));
        const double w = p.fontMetrics().horizontalAdvance(action) + 28;
        const QRectF b(rect.center().x() - w / 2, rect.center().y() + 40, w, 28);
        QPainterPath cap;
        cap.addRoundedRect(b, 14, 14);
        p.fillPath(cap, clipToken("ink-violet"));
        p.setPen(clipToken("on-accent"));
        p.drawText(b, Qt::AlignCenter, action);
    }
    p.restore();
}

void ClipPaint::copiedChip(QPainter& p, const QRectF& foot) {
    p.save();
    SymbolIcons::paint(p, QRectF(foot.left(), foot.center().y() - 7, 14, 14), QStringLiteral("checkmark.circle.fill"),
                       clipToken("ink-green"));
    p.setFont(Theme::font(Theme::Face::text, 13, 600));
    p.setPen(clipToken("ink"));
    p.drawText(QRectF(foot.left() + 20, foot.top(), 200, foot.height()), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("Copied"));
    p.restore();
}

double ClipPaint::hint(QPainter& p, double x, const QRectF& line, const QStringList& keys, const QString& label) {
    for (const QString& k : keys) x = keyCap(p, QPointF(x, line.center().y()), k, false, true) + 3;
    x += 3;
    p.save();
    p.setFont(Theme::font(Theme::Face::text, 12, 500));
    p.setPen(clipToken("muted-deep"));
    const double w = p.fontMetrics().horizontalAdvance(label);
    p.drawText(QRectF(x, line.top(), w + 2, line.height()), Qt::AlignVCenter | Qt::AlignLeft, label);
    p.restore();
    return x + w;
}

void ClipPaint::shadow(QPainter& p, const QPainterPath& shape) {
    p.save();
    for (int i = 1; i <= 6; ++i) p.fillPath(shape.translated(0, i), QColor(0, 0, 0, 10));
    p.restore();
}

} // namespace vetra
