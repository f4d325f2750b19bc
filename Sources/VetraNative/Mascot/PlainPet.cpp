#include "VetraNative/Mascot/PlainPet.h"

#include "VetraCore/Support/EnumQText.h"
#include "VetraNative/Layers/Animation.h"
#include "VetraNative/Layers/Transaction.h"
#include "VetraNative/Mascot/Atlas.h"
#include "VetraNative/Mascot/MascotMotion.h"
#include "VetraNative/Theme/BrandPictures.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QHash>
#include <QPainter>
#include <cmath>

namespace vetra {

std::function<std::optional<QImage>(BrandMark::Kind)> PlainPet::brandPicture = [](BrandMark::Kind kind) {
    // Large enough for the lead picture (72 pixels) and the tile's mark, drawn down smoothly.
    const QImage picture = BrandPictures::image(kind, 128);
    return picture.isNull() ? std::nullopt : std::optional<QImage>(picture);
};

namespace {
// Quiet has no colour of its own.
constexpr EnumRow<PlainStatus> kStatusColours[] = {
    {PlainStatus::working, "blue"}, {PlainStatus::needsYou, "pink"}, {PlainStatus::done, "ink-green"}};
} // namespace

std::function<QColor(PlainStatus)> PlainPet::statusColour = [](PlainStatus status) {
    const QString name = rawText(kStatusColours, status);
    return name.isEmpty() ? QColor() : Theme::ns(name, ThemeName::dark);
};

namespace {

bool whiteMark(BrandMark::Kind k) {
    using K = BrandMark::Kind;
    return k == K::grok || k == K::github || k == K::cursor || k == K::aider || k == K::opencode;
}

BrandMark::Kind brandOf(const LiveSession& s) {
    return parseBrandMarkKind(rawValue(s.agent)).value_or(BrandMark::Kind::claude);
}

} // namespace

PlainPet::PlainPet(double size) {
    setBounds(QRectF(0, 0, size, size));
    mark_ = Layer::create();
    mark_->setContentsGravity(ContentsGravity::ResizeAspect);
    mark_->setContentsScale(2);
    dot_ = Layer::create();
    dot_->setBorderWidth(1.5);
    dot_->setBorderColor(Theme::pillBlack());
    addSublayer(mark_);
    addSublayer(dot_);
    layout();
}

void PlainPet::layout() {
    const double w = bounds().width();
    mark_->setFrame(bounds().adjusted(0.08 * w, 0.08 * w, -0.08 * w, -0.08 * w));
    const double d = std::round(0.36 * w);
    dot_->setFrame(QRectF(bounds().right() - d, bounds().top(), d, d));
    dot_->setCornerRadius(d / 2);
}

std::optional<QImage> PlainPet::image(BrandMark::Kind kind, double side, double margin) {
    const bool mono = Atlas::monochrome();
    static QHash<QString, QImage> cache;
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(rawValue(kind)).arg(side).arg(margin).arg(mono);
    if (const auto it = cache.constFind(key); it != cache.cend()) return *it;
    const std::optional<QImage> picture = brandPicture(kind);
    if (!picture || picture->isNull()) return std::nullopt;
    const int px = int(side * 2);
    if (px <= 0) return std::nullopt;
    QImage out(px, px, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    {
        QPainter p(&out);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(0, 0, px, px).adjusted(margin * 2, margin * 2, -margin * 2, -margin * 2), *picture);
        if (whiteMark(kind)) {
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(out.rect(), Qt::white);
        }
    }
    if (mono && !whiteMark(kind)) {
        if (const std::optional<QImage> grey = Theme::greyImage(out)) out = *grey;
    }
    cache.insert(key, out);
    return out;
}

std::optional<QImage> PlainPet::plainLead(const QString& agent) {
    if (ThemeController::shared().mascot() != MascotMode::professional) return std::nullopt;
    const std::optional<BrandMark::Kind> kind = parseBrandMarkKind(agent);
    if (!kind) return std::nullopt;
    return image(*kind, 36, 5);
}

std::shared_ptr<const QImage> PlainPet::cardLead(const QString& agent) {
    const std::optional<QImage> lead = plainLead(agent);
    return lead ? std::make_shared<const QImage>(*lead) : nullptr;
}

void PlainPet::show(const LiveSession& session) {
    last_ = session;
    const PlainStatus status = plainStatus(session.activity, session.waitingFor);
    const BrandMark::Kind brand = brandOf(session);
    const QString key = rawValue(brand) + QLatin1Char('|') + rawValue(status) + QLatin1Char('|') +
                        (Atlas::monochrome() ? QStringLiteral("mono") : QStringLiteral("colour"));
    if (key == key_) return;
    const QString old = key_;
    key_ = key;
    {
        Transaction::Scope scope;
        mark_->setContents(image(brand, 24, 0).value_or(QImage()));
        if (status == PlainStatus::quiet) {
            mark_->setOpacity(0.5);
            dot_->setBackgroundColor(QColor());
            dot_->setHidden(true);
        } else {
            mark_->setOpacity(1);
            dot_->setBackgroundColor(statusColour(status));
            dot_->setHidden(false);
        }
    }
    if (!old.isEmpty() && !dot_->hidden() && !MascotMotion::systemReduces()) {
        SpringAnimation pop(QStringLiteral("transform.scale"), 0.4, 1.0, 0.7, 260, 14);
        dot_->addAnimation(pop, QStringLiteral("pop"));
    }
}

} // namespace vetra
