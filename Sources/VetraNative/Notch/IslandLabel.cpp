#include "VetraNative/Notch/IslandLabel.h"

#include "VetraCore/Notch/WingIcons.h"
#include "VetraCore/Presence/PeekFit.h"
#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Mascot/MascotLayer.h"
#include "VetraNative/Notch/IslandLead.h"
#include "VetraNative/Notch/IslandMoves.h"
#include "VetraNative/Theme/Theme.h"

#include <algorithm>
#include <cmath>
#include <QFontMetricsF>

namespace vetra {

namespace {

QFont labelTitleFont() { return Theme::font(Theme::Face::display, 15, 600); }
QFont labelSubFont() { return Theme::font(Theme::Face::text, 13, 400); }
constexpr double labelHeight = 64.5;
constexpr double labelFade = 0.16;
const QString labelHideWord = QStringLiteral("Hide");

PeekFit::Measure measureIn(const QFont& font) {
    return [metrics = QFontMetricsF(font)](const QString& text) { return metrics.horizontalAdvance(text); };
}

} // namespace

void IslandLabel::build() {
    back_ = Layer::create();
    back_->setName("bubbleLabel");
    back_->setBackgroundColor(Qt::black);
    back_->setOpacity(0);
    // Above the stage and its mask, with the bubble it describes: the label hangs outside the
    // pill, over the fanned items.
    host_->addSublayer(back_);
    mark_ = Layer::create();
    mark_->setContentsGravity(ContentsGravity::ResizeAspect);
    title_ = TextLayer::create();
    sub_ = TextLayer::create();
    for (const auto& text : {title_, sub_})
        text->setContentsScale(2);
    hide_ = Layer::create();
    hide_->setName("bubbleHide");
    button_ = Layer::create();
    button_->setName("bubbleButton");
    hideText_ = TextLayer::create();
    buttonText_ = TextLayer::create();
    for (const LayerPtr& layer : {mark_, LayerPtr(title_), LayerPtr(sub_), hide_, button_})
        back_->addSublayer(layer);
}

void IslandLabel::show(const QRectF& anchor, PillFit::Bubble kind, const IslandPeekLine& line, const Around& around) {
    if (!back_) build();
    const WingIcon icon = line.icon.value_or(WingIcon{});
    const bool agent = icon.kind == WingIcon::Kind::agent;
    const QString word = WingIcons::buttonWord(icon, around.live);
    const double bw = IslandLead::buttonWidth(word, true);
    const double hideW = agent ? IslandLead::buttonWidth(labelHideWord, false) + 6 : 0;
    const double W = around.width;
    const double maxW = std::min(W - 16, 360.0);
    const auto measureTitle = measureIn(labelTitleFont()), measureSub = measureIn(labelSubFont());
    const PeekFit::PeekLines fitted = PeekFit::fitPeek(line.title, line.sub, std::max(maxW - (bw + hideW + 92), 24.0),
                                                       measureTitle, measureSub, 1, PeekFit::Keep::start);
    double w = measureTitle(fitted.title);
    for (const QString& sub : fitted.sub)
        w = std::max(w, measureSub(sub));
    const WingIcons::Label size = WingIcons::label(30, std::ceil(w) + 1, bw + hideW, anchor.width(), maxW);
    // Centred under the item, 6 points below it, kept 8 points inside the view.
    const double x = std::min(std::max(anchor.center().x() - size.body / 2, 8.0), W - 8 - size.body);
    const double y = anchor.top() - 6 - labelHeight;

    back_->setFrame({x, y, size.body, labelHeight});
    back_->setCornerRadius(18);
    const QImage lead = IslandLead::image(line, around.faces);
    mark_->setContents(lead);
    mark_->setFrame({size.left - 3, 14.25, 36, 36});
    mark_->setHidden(lead.isNull());
    IslandLead::placePet(pet_, back_, line, {size.left, 17.25, 30, 30}, !lead.isNull(), around.faces, around.atlas);
    const auto& skin = spec(Theme::skin());
    title_->setFont(labelTitleFont());
    title_->setForegroundColor(Theme::skin() == Skin::eink ? Theme::ns("pill-ink", ThemeName::light)
                                                           : QColor(Qt::white));
    title_->setKerning(-0.15 * skin.fonts.tracking);
    title_->setString(fitted.title);
    title_->setFrame({size.left + 42, 31.5, size.text + 4, 21});
    sub_->setFont(labelSubFont());
    sub_->setForegroundColor(Theme::pillMuted());
    sub_->setString(fitted.sub.isEmpty() ? QString() : fitted.sub.first());
    sub_->setFrame({size.left + 42, 12, size.text + 4, 19.5});
    double x2 = size.left + 42 + size.text + 14;
    hide_->setHidden(!agent);
    if (agent) {
        IslandLead::dressButton(hide_, hideText_, labelHideWord, false);
        hide_->setFrame({x2, 20.25, IslandLead::buttonWidth(labelHideWord, false), 24});
        x2 += IslandLead::buttonWidth(labelHideWord, false) + 6;
    }
    IslandLead::dressButton(button_, buttonText_, word, true);
    button_->setFrame({x2, 20.25, bw, 24});
    on_ = On{{x, y, size.body, labelHeight}, kind, agent ? std::optional(icon.agentId) : std::nullopt};
    IslandMoves::fadeTo(back_, 1, labelFade, QStringLiteral("fade"));
}

void IslandLabel::hide() {
    on_.reset();
    if (!back_) return;
    IslandMoves::fadeTo(back_, 0, labelFade, QStringLiteral("fade"));
}

bool IslandLabel::hideHit(const QPointF& point) const {
    return on_ && on_->agent && !hide_->hidden() &&
           hide_->frame().translated(on_->rect.topLeft()).adjusted(-2, -3, 2, 3).contains(point);
}

void IslandLabel::pressHide() { IslandMoves::pressBounce(hide_, hide_->bounds().center()); }

void IslandLabel::pressBack() { IslandMoves::pressBounce(back_, back_->bounds().center()); }

} // namespace vetra
