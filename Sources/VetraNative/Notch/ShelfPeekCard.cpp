#include "VetraNative/Notch/ShelfPeekCard.h"

#include "VetraCore/Notch/MotionTuning.h"
#include "VetraCore/Notch/NotchLayout.h"
#include "VetraNative/Layers/Animation.h"
#include "VetraNative/Layers/Transaction.h"
#include "VetraNative/Notch/IslandLead.h"
#include "VetraNative/Music/MusicPeek.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace vetra {

namespace {

QColor whiteA(double a) { return QColor::fromRgbF(1, 1, 1, float(a)); }

QColor blue(double a = 1) {
    QColor c = Theme::ns(QStringLiteral("blue"), ThemeName::dark);
    c.setAlphaF(float(a));
    return c;
}

QFont face(double size, double weight) { return Theme::font(Theme::Face::text, size, weight); }

double textWidth(const QString& text, const QFont& font) {
    return std::ceil(QFontMetricsF(font).horizontalAdvance(text)) + 2;
}

// A symbol tinted and centred in a square of `box` points at 2x.
QImage glyph(const QString& symbol, double box, const QColor& colour) {
    return SymbolIcons::image(symbol, 0.8 * box, colour, 2);
}

} // namespace

ShelfPeekCard::ShelfPeekCard() {
    layer_ = Layer::create();
    layer_->setName(QStringLiteral("shelf-peek"));
    layer_->setHidden(true);
    well_ = ShapeLayer::create();
    well_->setFillColor(whiteA(0.05));
    well_->setLineWidth(1);
    well_->setLineDashPattern({4, 4});
    for (LayerPtr* l : {&ring_, &tray_, &word_, &count_, &fold_, &name_, &sub_, &more_, &keys_}) *l = Layer::create();
    foldGlyph_ = Layer::create();
    // Back to front; thumbnails come later, above them all.
    layer_->addSublayer(well_);
    for (const LayerPtr& l : {ring_, tray_, word_, count_, fold_, name_, sub_, more_, keys_}) layer_->addSublayer(l);
    fold_->addSublayer(foldGlyph_);

    fold_->setCornerRadius(13);
    fold_->setBackgroundColor(whiteA(0.12));
    foldGlyph_->setContentsGravity(ContentsGravity::ResizeAspect);
    more_->setCornerRadius(10);
    more_->setContinuousCorners(true);
    more_->setBackgroundColor(whiteA(0.08));
    more_->setContentsGravity(ContentsGravity::Center);
    tray_->setContentsGravity(ContentsGravity::ResizeAspect);
    keys_->setContentsGravity(ContentsGravity::Resize);
    ring_->setCornerRadius(12);
    ring_->setContinuousCorners(true);
    ring_->setBorderWidth(2);
    ring_->setBorderColor(blue());
    ring_->setBackgroundColor(blue(0.18));
    for (const LayerPtr& l : {word_, count_, name_, sub_, more_, tray_, foldGlyph_, keys_}) l->setContentsScale(2);
    for (const LayerPtr& l : {word_, name_, sub_}) l->setContentsGravity(ContentsGravity::Left);
    count_->setContentsGravity(ContentsGravity::Right);
}

void ShelfPeekCard::show(const Look& look, const QList<ShelfPeekFile>& files, std::optional<int> selected,
                         bool summoned, const QRectF& rect) {
    // The thumbnails pop in when the row first shows or holds other files (by id, in order).
    auto ids = [](const QList<ShelfPeekFile>& list) {
        QStringList out;
        for (const ShelfPeekFile& f : list) out << f.id;
        return out;
    };
    const bool pop = look.kind == Look::Kind::files &&
                     (layer_->hidden() || look_.kind != Look::Kind::files || ids(files) != ids(files_));
    // Between the two target looks the card springs from where it is seen now.
    struct Was {
        LayerPtr layer;
        QString keyPath;
        LayerValue value;
    };
    QList<Was> was;
    if (!layer_->hidden() && look.kind == Look::Kind::target && look_.kind == Look::Kind::target &&
        look.over != look_.over) {
        for (const auto& [l, path] : std::initializer_list<std::pair<LayerPtr, QString>>{
                 {layer_, QStringLiteral("position")},
                 {layer_, QStringLiteral("bounds")},
                 {well_, QStringLiteral("path")},
                 {well_, QStringLiteral("fillColor")},
                 {well_, QStringLiteral("strokeColor")},
                 {tray_, QStringLiteral("position")},
                 {word_, QStringLiteral("position")}})
            was << Was{l, path, l->presentationValue(path)};
    }
    look_ = look;
    files_ = files;
    body_ = rect;
    // Every change lands at once: the card moves with the island's own morph.
    Transaction::Scope scope;
    layer_->setHidden(false);
    layer_->setFrame(rect);
    if (look.kind == Look::Kind::files) layoutFiles(selected, summoned);
    else layoutTarget(look.over, summoned, int(files.size()));
    if (ThemeController::shared().reduceMotion()) return;
    if (pop) popIn();
    const SpringParams peek = Springs::peek();
    const double w = 2 * M_PI / std::max(peek.response, 0.01);
    for (const Was& old : std::as_const(was)) {
        SpringAnimation spring(old.keyPath, old.value, old.layer->value(old.keyPath), 1, w * w, 2 * peek.damping * w);
        spring.duration = spring.settlingDuration();
        old.layer->addAnimation(spring, QStringLiteral("morph-") + old.keyPath);
    }
}

void ShelfPeekCard::popIn() {
    QList<LayerPtr> items;
    for (int i = 0; i < shownIndex_.size() && i < thumbs_.size(); ++i) items << thumbs_[i];
    if (!more_->hidden()) items << more_;
    const double now = layer_->currentTime();
    for (int i = 0; i < items.size(); ++i) {
        // One after another, 35 ms apart, each held at its start until its turn.
        const double begin = now + 0.05 + 0.035 * i;
        SpringAnimation scale(QStringLiteral("transform.scale"), 0.5, 1.0, 0.7, 260, 13);
        SpringAnimation rise(QStringLiteral("transform.translation.y"), 14.0, 0.0, 0.7, 260, 17);
        BasicAnimation fade(QStringLiteral("opacity"), 0.0, 1.0, 0.16);
        for (Animation* a : std::initializer_list<Animation*>{&scale, &rise, &fade}) {
            a->beginTime = begin;
            a->fillMode = FillMode::Backwards;
        }
        scale.duration = scale.settlingDuration();
        rise.duration = rise.settlingDuration();
        items[i]->addAnimation(scale, QStringLiteral("transform.scale"));
        items[i]->addAnimation(rise, QStringLiteral("transform.translation.y"));
        items[i]->addAnimation(fade, QStringLiteral("opacity"));
    }
}

void ShelfPeekCard::hide() {
    layer_->setHidden(true);
    files_.clear();
    shownIndex_.clear();
}

QString ShelfPeekCard::targetWords(bool over, bool summoned, int held) {
    if (over) return QStringLiteral("Release to keep");
    if (!summoned) return QStringLiteral("Drop to keep");
    return held < 1 ? QStringLiteral("Drop files here") : QStringLiteral("Drop more to keep");
}

double ShelfPeekCard::targetWidth(const Look& look, int held, bool summoned) const {
    const double box = look.over ? 22 : 20;
    const double words = std::min(textWidth(targetWords(look.over, summoned, held), face(13, 500)), 240.0);
    if (!summoned) return 24 + box + 8 + words + 24;
    const Picture hints = keyHints({{{QStringLiteral("esc")}, QStringLiteral("Fold")}});
    // 12 on the left, the group, 12 before the hints and 12 after them.
    return 12 + box + 8 + words + 12 + hints.width + 12;
}

void ShelfPeekCard::layoutTarget(bool over, bool summoned, int held) {
    const double W = body_.width(), H = body_.height();
    for (const LayerPtr& t : std::as_const(thumbs_)) t->setHidden(true);
    for (const LayerPtr& l : {ring_, count_, fold_, name_, sub_, more_}) l->setHidden(true);
    for (const LayerPtr& l : {LayerPtr(well_), tray_, word_}) l->setHidden(false);
    shownIndex_.clear();

    QPainterPath outline;
    outline.addRoundedRect(QRectF(0, 0, W, H).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    well_->setPath(outline);
    well_->setStrokeColor(over ? blue(0.85) : whiteA(0.24));
    well_->setFillColor(over ? blue(0.16) : whiteA(0.05));
    well_->setLineDashPattern(over ? QList<double>{} : QList<double>{4, 4});

    wordText_ = targetWords(over, summoned, held);
    const QFont font = face(13, 500);
    const double box = over ? 22 : 20;
    // Beside the key hints the group centres in the room they leave, so the two never meet;
    // in a card narrower than it asked for the words give way, never the hints.
    const Picture hints = summoned ? keyHints({{{QStringLiteral("esc")}, QStringLiteral("Fold")}}) : Picture{};
    const double room = summoned ? W - 24 - hints.width : W;
    const double fits = std::max(0.0, room - (summoned ? 12.0 : 0.0) - box - 8);
    const double w = std::min({textWidth(wordText_, font), 240.0, fits});
    const auto text = MusicPeek::line(wordText_, font, over ? QColor(Qt::white) : whiteA(0.86), 0, w);
    const double x0 = std::max((room - (box + 8 + w)) / 2, summoned ? 12.0 : 0.0);
    tray_->setContents(glyph(QStringLiteral("tray.and.arrow.down.fill"), box, over ? blue() : QColor(Qt::white)));
    tray_->setFrame(QRectF(x0, (H - box) / 2, box, box));
    word_->setContents(text.image);
    word_->setFrame(QRectF(x0 + box + 8, (H - text.height) / 2, w, text.height));

    keys_->setHidden(!summoned);
    if (summoned) {
        keys_->setContents(hints.image);
        keys_->setFrame(QRectF(W - 12 - hints.width, (H - hints.height) / 2, hints.width, hints.height));
    }
}

void ShelfPeekCard::layoutFiles(std::optional<int> selected, bool summoned) {
    const double W = body_.width(), H = body_.height();
    const double slot = NotchLayout::shelfThumb + NotchLayout::shelfThumbGap, thumb = NotchLayout::shelfThumb;
    for (const LayerPtr& l : {LayerPtr(well_), tray_, word_, keys_}) l->setHidden(true);
    fold_->setHidden(false);
    fold_->setFrame(QRectF(W - 38, (H - 26) / 2, 26, 26));
    foldGlyph_->setFrame(QRectF(6, 6, 14, 14));
    // Drawn the first time the files show rather than with the card: the card is built with
    // the island at every start, and drawing the glyph was the start's only symbol render.
    if (foldGlyph_->contents().isNull())
        foldGlyph_->setContents(IslandLead::symbolImage(QStringLiteral("chevron.up"), 16));

    const Picture label = ShelfPeekCard::label(int(files_.size()), summoned);
    count_->setContents(label.image);
    count_->setFrame(QRectF(fold_->frame().left() - 10 - label.width, (H - label.height) / 2, label.width, label.height));
    count_->setHidden(false);

    const double room = count_->frame().left() - 14 - NotchLayout::shelfPad;
    const auto [shown, hidden] = NotchLayout::shelfFit(int(files_.size()), room);
    (void)hidden;
    const int start = NotchLayout::shelfWindow(int(files_.size()), shown, selected);
    shownIndex_.clear();
    for (int i = start; i < std::min(start + shown, int(files_.size())); ++i) shownIndex_ << i;

    while (thumbs_.size() < shownIndex_.size()) {
        LayerPtr t = Layer::create();
        t->setCornerRadius(10);
        t->setContinuousCorners(true);
        t->setMasksToBounds(true);
        t->setContentsGravity(ContentsGravity::ResizeAspect);
        layer_->addSublayer(t);
        thumbs_ << t;
    }
    for (int i = 0; i < thumbs_.size(); ++i) {
        const LayerPtr& t = thumbs_[i];
        if (i >= shownIndex_.size()) {
            t->setHidden(true);
            continue;
        }
        const ShelfPeekFile& file = files_[shownIndex_[i]];
        t->setHidden(false);
        t->setFrame(QRectF(NotchLayout::shelfPad + slot * i, (H - thumb) / 2, thumb, thumb));
        // A slot reused for another file is painted again.
        if (t->name() != file.id) {
            t->setName(file.id);
            t->setContents(fileIcon(file));
        }
    }

    const int at = selected ? int(shownIndex_.indexOf(*selected)) : -1;
    ring_->setHidden(at < 0);
    if (at >= 0) ring_->setFrame(thumbs_[at]->frame().adjusted(-4, -4, 4, 4));

    const int rest = int(files_.size() - shownIndex_.size());
    more_->setHidden(rest < 1);
    if (rest >= 1) {
        moreText_ = QStringLiteral("+") + QString::number(rest);
        more_->setContents(MusicPeek::line(moreText_, face(13, 600), whiteA(0.78), 0, 40).image);
        more_->setFrame(QRectF(NotchLayout::shelfPad + slot * shownIndex_.size(), (H - thumb) / 2, thumb, thumb));
    }

    const bool one = files_.size() == 1;
    name_->setHidden(!one);
    sub_->setHidden(!one);
    if (one) {
        count_->setHidden(true);
        const double F = std::max(count_->frame().left() - 12 - 68, 20.0);
        const auto n = MusicPeek::line(files_[0].name, face(13, 600), Qt::white, 0, F);
        subText_ = summoned ? QStringLiteral("Return or Space to look") : QStringLiteral("Drag it out to use it");
        const auto s = MusicPeek::line(subText_, face(12, 500), Theme::pillMuted(), 0, F);
        name_->setContents(n.image);
        sub_->setContents(s.image);
        // One centred block, the name above (y grows upwards).
        const double bottom = (H - (n.height + s.height)) / 2;
        sub_->setFrame(QRectF(68, bottom, F, s.height));
        name_->setFrame(QRectF(68, bottom + s.height, F, n.height));
    }
}

std::optional<IslandShelfCard::Hit> ShelfPeekCard::hit(QPointF point) const {
    if (layer_->hidden() || look_.kind != Look::Kind::files) return std::nullopt;
    if (!body_.adjusted(-16, -14, 16, 14).contains(point)) return std::nullopt;
    const QPointF p = point - body_.topLeft();
    if (!fold_->hidden() && fold_->frame().adjusted(-6, -8, 6, 8).contains(p)) return Hit{Hit::Kind::collapse, 0};
    for (int i = 0; i < shownIndex_.size() && i < thumbs_.size(); ++i)
        if (thumbs_[i]->frame().adjusted(-3, -4, 3, 4).contains(p)) return Hit{Hit::Kind::file, shownIndex_[i]};
    return Hit{Hit::Kind::open, 0};
}

std::optional<QRectF> ShelfPeekCard::frame(int index) const {
    const int slot = int(shownIndex_.indexOf(index));
    if (slot < 0 || slot >= thumbs_.size()) return std::nullopt;
    return thumbs_[slot]->frame().translated(body_.topLeft());
}

QImage ShelfPeekCard::image(int index) const {
    if (index < 0 || index >= files_.size()) return {};
    return fileIcon(files_[index]);
}

double ShelfPeekCard::filesWidth(const QList<ShelfPeekFile>& files, bool summoned, double max) const {
    const double L = label(int(files.size()), summoned).width;
    double width;
    // One file: room for its name, or for the line under it when that is longer.
    const QString sub = summoned ? QStringLiteral("Return or Space to look") : QStringLiteral("Drag it out to use it");
    if (files.size() == 1)
        width = L + 50 + std::min(std::max(textWidth(files[0].name, face(13, 600)), textWidth(sub, face(12, 500))), 180.0) + 84;
    else width = 48.0 * files.size() - 8 + 32 + L + 50;
    return std::min(width, max);
}

ShelfPeekCard::Picture ShelfPeekCard::label(int count, bool summoned) {
    if (summoned)
        return keyHints({{{QStringLiteral("←"), QStringLiteral("→")}, QString()}, {{QStringLiteral("space")}, QStringLiteral("Look")}});
    const QString text = count == 1 ? QStringLiteral("1 file") : QString::number(count) + QStringLiteral(" files");
    const QFont font = face(12, 500);
    const auto line = MusicPeek::line(text, font, Theme::pillMuted(), 0, 140);
    return {line.image, std::min(textWidth(text, font), 140.0), line.height};
}

ShelfPeekCard::Picture ShelfPeekCard::keyHints(const QList<std::pair<QStringList, QString>>& hints) {
    const QFont capFont = face(11, 600), labelFont = face(12, 500);
    const QFontMetricsF capM(capFont), labelM(labelFont);
    double total = 0;
    for (int g = 0; g < hints.size(); ++g) {
        if (g) total += 12;
        const auto& [caps, label] = hints[g];
        for (int c = 0; c < caps.size(); ++c)
            total += (c ? 3 : 0) + std::max(std::ceil(capM.horizontalAdvance(caps[c]) + 10), 18.0);
        if (!label.isEmpty()) total += 5 + labelM.horizontalAdvance(label);
    }
    const double width = std::ceil(total);
    if (width <= 0) return {QImage(), 0, 18};
    QImage img(int(width * 2), 36, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    img.setDevicePixelRatio(2);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    double x = 0;
    for (int g = 0; g < hints.size(); ++g) {
        if (g) x += 12;
        const auto& [caps, label] = hints[g];
        for (int c = 0; c < caps.size(); ++c) {
            if (c) x += 3;
            const double w = std::max(std::ceil(capM.horizontalAdvance(caps[c]) + 10), 18.0);
            const QRectF cap(x, 0, w, 18);
            p.setPen(Qt::NoPen);
            p.setBrush(whiteA(0.16));
            p.drawRoundedRect(cap, 5, 5);
            p.setFont(capFont);
            p.setPen(whiteA(0.9));
            p.drawText(cap, Qt::AlignCenter, caps[c]);
            x += w;
        }
        if (!label.isEmpty()) {
            x += 5;
            p.setFont(labelFont);
            p.setPen(Theme::pillMuted());
            p.drawText(QRectF(x, 0, labelM.horizontalAdvance(label) + 1, 18), Qt::AlignVCenter | Qt::AlignLeft, label);
            x += labelM.horizontalAdvance(label);
        }
    }
    p.end();
    return {img, width, 18};
}

QString ShelfPeekCard::badgeText(int count) { return count >= 100 ? QStringLiteral("99+") : QString::number(count); }

QImage ShelfPeekCard::badge(int count) const {
    QImage img(64, 40, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    img.setDevicePixelRatio(2);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(whiteA(0.14));
    p.drawRoundedRect(QRectF(0, 0, 32, 20), 10, 10);
    const QString text = badgeText(count);
    const QFont font = face(11.5, 600);
    const QFontMetricsF m(font);
    const double tw = m.horizontalAdvance(text);
    const double x = (18 - tw) / 2;
    SymbolIcons::paint(p, QRectF(x, 4.5, 11, 11), QStringLiteral("tray.full.fill"), Qt::white);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QPointF(x + 11 + 3, 10 + (m.ascent() - m.descent()) / 2), text);
    p.end();
    return img;
}

QImage ShelfPeekCard::fileIcon(const ShelfPeekFile& file) {
    QImage img(80, 80, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    img.setDevicePixelRatio(2);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(whiteA(file.url ? 0.16 : 0.07));
    p.drawRoundedRect(QRectF(0, 0, 40, 40), 10, 10);
    const QString ext = QFileInfo(file.name).suffix().left(4).toUpper();
    p.setFont(face(10, 700));
    p.setPen(whiteA(file.url ? 0.9 : 0.45));
    p.drawText(QRectF(0, 0, 40, 40), Qt::AlignCenter, ext.isEmpty() ? QStringLiteral("FILE") : ext);
    p.end();
    return img;
}

} // namespace vetra
