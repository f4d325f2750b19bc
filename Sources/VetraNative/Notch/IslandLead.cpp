#include "VetraNative/Notch/IslandLead.h"

#include "VetraCore/Sessions/LiveSession.h"
#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Mascot/Atlas.h"
#include "VetraNative/Mascot/MascotLayer.h"
#include "VetraNative/Panel/Kit/IconViews.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/Theme.h"

#include <cmath>
#include <QFontMetricsF>
#include <QPainter>

namespace vetra::IslandLead {

namespace {

QFont leadButtonFont() { return Theme::font(Theme::Face::text, 12, 600); }

QString petSetOf(const IslandPeekLine& line) {
    return QStringLiteral("sibling-") + SessionColors::name(line.color) + QStringLiteral("-panel");
}

} // namespace

QImage symbolImage(const QString& name, double box) {
    if (!SymbolIcons::has(name)) return {};
    QImage out(int(2 * box), int(2 * box), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    out.setDevicePixelRatio(2);
    QPainter p(&out);
    // Centred in the box at 0.8 of its side.
    SymbolIcons::paint(p, QRectF(box * 0.1, box * 0.1, box * 0.8, box * 0.8), name, Qt::white);
    p.end();
    return out;
}

QImage image(const IslandPeekLine& line, bool faces) {
    if (!line.image.isNull()) return line.image;
    if (line.symbol) {
        if (QImage symbol = symbolImage(*line.symbol, 36); !symbol.isNull()) return symbol;
    }
    if (line.app) {
        if (const auto icon = AppIcons::icon(*line.app, 72)) {
            const bool grey = Theme::style() == ThemeStyle::mono || spec(Theme::skin()).monochrome;
            if (const auto greyed = grey ? Theme::greyImage(*icon) : std::nullopt) return *greyed;
            return *icon;
        }
    }
    // Without the mascot look nothing else would lead: the tone's own symbol does.
    if (!faces) {
        using Kind = NoticeGlow::Tone::Kind;
        const Kind kind = line.tone.kind;
        return symbolImage(kind == Kind::needsYou ? QStringLiteral("questionmark.bubble")
                           : kind == Kind::done   ? QStringLiteral("checkmark.circle")
                           : kind == Kind::info   ? QStringLiteral("bell")
                                                  : QStringLiteral("timer"),
                           36);
    }
    return {};
}

void placePet(std::shared_ptr<MascotLayer>& pet, const LayerPtr& host, const IslandPeekLine& line, const QRectF& frame,
              bool led, bool faces, Atlas* atlas) {
    Atlas& sets = atlas ? *atlas : Atlas::shared();
    if (!pet && !led && faces && sets.hasSets()) {
        pet = MascotLayer::create(petSetOf(line), 30, &sets);
        host->addSublayer(pet);
    }
    if (!pet) return;
    pet->use(petSetOf(line));
    pet->show(Mood::waiting, false, 0.14);
    pet->setFrame(frame);
    // A picture leads instead; the plain look shows no face at all.
    pet->setHidden(led || !faces);
}

QFont answerFont() { return Theme::font(Theme::Face::text, 13, 600); }

double answerWidth(const QString& word) { return std::ceil(QFontMetricsF(answerFont()).horizontalAdvance(word) + 24); }

double buttonWidth(const QString& word, bool chevron) {
    const QString text = chevron ? word + QStringLiteral(" \u203A") : word;
    return std::ceil(QFontMetricsF(leadButtonFont()).horizontalAdvance(text) + 20);
}

void dressButton(const LayerPtr& layer, const std::shared_ptr<TextLayer>& text, const QString& word, bool chevron) {
    if (text->superlayer() != layer.get()) {
        text->setContentsScale(2);
        text->setAlignment(TextLayer::Alignment::Center);
        layer->addSublayer(text);
    }
    QColor ground(Qt::white);
    ground.setAlphaF(0.14f);
    layer->setBackgroundColor(ground);
    layer->setCornerRadius(12);
    text->setString(chevron ? word + QStringLiteral(" \u203A") : word);
    text->setFont(leadButtonFont());
    text->setForegroundColor(!chevron                     ? Theme::pillMuted()
                             : Theme::skin() == Skin::eink ? Theme::ns("pill-ink", ThemeName::light)
                                                           : QColor(Qt::white));
    const double w = buttonWidth(word, chevron);
    layer->setBounds({0, 0, w, 24});
    text->setFrame({0, 3, w, 16});
}

} // namespace vetra::IslandLead
