// What a wing item says about itself (an icon peek in the chip), the chip's small buttons
// for it, and the clicks that land on them.
#include "VetraNative/Notch/IslandView.h"

#include "VetraCore/Presence/PeekFit.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Layers/Transaction.h"
#include "VetraNative/Mascot/MascotLayer.h"
#include "VetraNative/Mascot/PlainPet.h"
#include "VetraNative/Panel/Kit/IconViews.h"
#include "VetraNative/Theme/Theme.h"

#include <cmath>
#include <QFontMetricsF>

namespace vetra {

namespace {

QFont buttonFont() { return Theme::font(Theme::Face::text, 12, 600); }

const QString hideWord = QStringLiteral("Hide");

} // namespace

double IslandView::labelButtonWidth(const QString& word, bool chevron) {
    const QString text = chevron ? word + QStringLiteral(" \u203A") : word;
    return std::ceil(QFontMetricsF(buttonFont()).horizontalAdvance(text) + 20);
}

void IslandView::dressButton(const LayerPtr& layer, const std::shared_ptr<TextLayer>& text, const QString& word,
                             bool chevron) {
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
    text->setFont(buttonFont());
    text->setForegroundColor(!chevron                     ? Theme::pillMuted()
                             : Theme::skin() == Skin::eink ? Theme::ns("pill-ink", ThemeName::light)
                                                           : QColor(Qt::white));
    const double w = labelButtonWidth(word, chevron);
    layer->setBounds({0, 0, w, 24});
    text->setFrame({0, 3, w, 16});
}

std::optional<IslandView::PeekLine> IslandView::iconLine(const WingIcon& icon) const {
    PeekLine line;
    line.lines = 1;
    line.yes = QStringLiteral("Approve");
    line.no = QStringLiteral("Deny");
    line.icon = icon;
    line.tone = NoticeGlow::Tone::info();
    line.color = QStringLiteral("#6D9EF0");
    switch (icon.kind) {
    case WingIcon::Kind::live: {
        if (!live_) return std::nullopt;
        std::tie(line.title, line.sub) = WingIcons::liveWords(live_->kind, live_->text, live_->title);
        switch (live_->kind) {
        case IslandLive::Kind::ringing:
            line.symbol = QStringLiteral("bell");
            break;
        case IslandLive::Kind::call:
            if (live_->icon && !live_->icon->isNull()) {
                line.image = *live_->icon;
            } else {
                line.symbol = QStringLiteral("phone.fill");
            }
            break;
        case IslandLive::Kind::meeting:
            line.app = AppRef::calendar;
            break;
        case IslandLive::Kind::stopwatch:
            line.symbol = QStringLiteral("stopwatch");
            break;
        default:
            line.symbol = QStringLiteral("timer");
            break;
        }
        return line;
    }
    case WingIcon::Kind::music: {
        const std::optional<MusicCard> card = demo_ || !nowPlaying ? std::nullopt : nowPlaying();
        line.title = card && !card->title.isEmpty() ? card->title : QStringLiteral("Music");
        line.sub = card && !card->artist.isEmpty() ? card->artist
                   : musicOn_                       ? QStringLiteral("Playing")
                                                    : QStringLiteral("Paused");
        line.symbol = QStringLiteral("music.note");
        return line;
    }
    case WingIcon::Kind::agent:
        for (const LiveSession& session : lastSessions_) {
            if (session.id != icon.agentId) continue;
            std::tie(line.title, line.sub) = WingIcons::agentWords(session, Clock::now());
            line.color = session.color;
            line.tone = session.activity == LiveActivity::waiting ? NoticeGlow::Tone::needsYou()
                                                                  : NoticeGlow::Tone::info();
            if (const auto lead = PlainPet::plainLead(rawValue(session.agent))) line.image = *lead;
            return line;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

double IslandView::iconButtonsWidth(const std::optional<WingIcon>& icon) const {
    if (!icon) return 0;
    const QString word = WingIcons::buttonWord(*icon, live_ ? std::optional(live_->kind) : std::nullopt);
    double w = labelButtonWidth(word, true);
    if (icon->kind == WingIcon::Kind::agent) w += labelButtonWidth(hideWord, false) + 6;
    return w;
}

void IslandView::layoutIconButtons(double x, double top) {
    if (!chipButton_) {
        chipButton_ = Layer::create();
        chipButton_->setName("chipButton");
        chipButtonText_ = TextLayer::create();
        chipHide_ = Layer::create();
        chipHide_->setName("chipHide");
        chipHideText_ = TextLayer::create();
        chipLayer_->addSublayer(chipButton_);
        chipLayer_->addSublayer(chipHide_);
    }
    chipButton_->setHidden(!iconPeek_);
    chipHide_->setHidden(!iconPeek_ || iconPeek_->kind != WingIcon::Kind::agent);
    if (!iconPeek_) return;
    if (iconPeek_->kind == WingIcon::Kind::agent) {
        dressButton(chipHide_, chipHideText_, hideWord, false);
        chipHide_->setFrame(fromTop(x, top, labelButtonWidth(hideWord, false), 24));
        x += labelButtonWidth(hideWord, false) + 6;
    }
    const QString word = WingIcons::buttonWord(*iconPeek_, live_ ? std::optional(live_->kind) : std::nullopt);
    dressButton(chipButton_, chipButtonText_, word, true);
    chipButton_->setFrame(fromTop(x, top, labelButtonWidth(word, true), 24));
}

bool IslandView::onLabel(const QPointF& widgetPoint) const {
    const QPointF p = toLayerSpace(widgetPoint);
    if (bubbleLabelOn_ && bubbleLabelOn_->rect.contains(p)) return true;
    if (mode_ != IslandMode::peek || !iconPeek_ || moving_) return false;
    const Shape& peek = geometry_.peek;
    const double down = geometry_.height - p.y();
    return down > NotchLayout::pillHeight() && QRectF(peek.left, geometry_.height - peek.height, peek.width(), peek.height).contains(p);
}

bool IslandView::labelClick(const QPointF& widgetPoint) {
    const QPointF p = toLayerSpace(widgetPoint);
    if (bubbleLabelOn_ && bubbleLabelOn_->agent && !labelHide_->hidden() &&
        labelHide_->frame().translated(bubbleLabelOn_->rect.topLeft()).adjusted(-2, -3, 2, 3).contains(p)) {
        const QString agent = *bubbleLabelOn_->agent;
        pressBounce(labelHide_, labelHide_->bounds().center());
        hideLabel();
        if (onHideAgent) onHideAgent(agent);
        return true;
    }
    // The hide button is small: a little slack around it still counts.
    if (mode_ == IslandMode::peek && iconPeek_ && iconPeek_->kind == WingIcon::Kind::agent && chipHide_ &&
        !chipHide_->hidden() && chipHide_->frame().adjusted(-2, -3, 2, 3).contains(p)) {
        pressBounce(chipHide_, chipHide_->bounds().center());
        if (onHideAgent) onHideAgent(iconPeek_->agentId);
        return true;
    }
    if (bubbleLabelOn_ && bubbleLabelOn_->rect.contains(p)) {
        pressBounce(labelBack_, labelBack_->bounds().center());
        if (onBubbleItem) onBubbleItem(bubbleLabelOn_->kind, bubbleLabelOn_->agent);
        return true;
    }
    if (onLabel(widgetPoint)) {
        if (const auto target = hoverTarget(widgetPoint)) {
            // The whole chip gives under the click, about the middle of the peek shape.
            const Shape& peek = geometry_.peek;
            const QPointF centre(peek.left + peek.width() / 2, geometry_.height - peek.height / 2);
            pressBounce(chipLayer_, root_->convertPoint(centre, chipLayer_.get()));
            if (onWingClick) onWingClick(*target);
            return true;
        }
    }
    return false;
}

} // namespace vetra

namespace vetra {

namespace {

QFont labelTitleFont() { return Theme::font(Theme::Face::display, 15, 600); }
QFont labelSubFont() { return Theme::font(Theme::Face::text, 13, 400); }
constexpr double labelHeight = 64.5;
constexpr double labelFade = 0.16;

PeekFit::Measure measureIn(const QFont& font) {
    return [metrics = QFontMetricsF(font)](const QString& text) { return metrics.horizontalAdvance(text); };
}

} // namespace

QImage IslandView::leadImage(const PeekLine& line) const {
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
    if (!mascotShown_) {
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

void IslandView::placeLeadPet(std::shared_ptr<MascotLayer>& pet, const LayerPtr& host, const PeekLine& line,
                              const QRectF& frame, bool led) {
    Atlas& atlas = petAtlas_ ? *petAtlas_ : Atlas::shared();
    if (!pet && !led && mascotShown_ && atlas.hasSets()) {
        pet = MascotLayer::create(QStringLiteral("sibling-") + SessionColors::name(line.color) + QStringLiteral("-panel"),
                                  30, &atlas);
        host->addSublayer(pet);
    }
    if (!pet) return;
    pet->use(QStringLiteral("sibling-") + SessionColors::name(line.color) + QStringLiteral("-panel"));
    pet->show(Mood::waiting, false, 0.14);
    pet->setFrame(frame);
    // A picture leads instead; the plain look shows no face at all.
    pet->setHidden(led || !mascotShown_);
}

void IslandView::buildLabel() {
    labelBack_ = Layer::create();
    labelBack_->setName("bubbleLabel");
    labelBack_->setBackgroundColor(Qt::black);
    labelBack_->setOpacity(0);
    // Above the stage and its mask, with the bubble it describes: the label hangs outside the
    // pill, over the fanned items.
    if (bubbleRoot_) {
        bubbleRoot_->addSublayer(labelBack_);
    } else {
        root_->insertSublayerAbove(labelBack_, clip_.get());
    }
    labelMark_ = Layer::create();
    labelMark_->setContentsGravity(ContentsGravity::ResizeAspect);
    labelTitle_ = TextLayer::create();
    labelSub_ = TextLayer::create();
    for (const auto& text : {labelTitle_, labelSub_})
        text->setContentsScale(2);
    labelHide_ = Layer::create();
    labelHide_->setName("bubbleHide");
    labelButton_ = Layer::create();
    labelButton_->setName("bubbleButton");
    labelHideText_ = TextLayer::create();
    labelButtonText_ = TextLayer::create();
    for (const LayerPtr& layer : {labelMark_, LayerPtr(labelTitle_), LayerPtr(labelSub_), labelHide_, labelButton_})
        labelBack_->addSublayer(layer);
}

void IslandView::showLabel(const QRectF& anchor, PillFit::Bubble kind, const std::optional<WingIcon>& icon) {
    const std::optional<PeekLine> line = icon ? iconLine(*icon) : std::nullopt;
    if (!line) {
        hideLabel();
        return;
    }
    if (!labelBack_) buildLabel();
    const bool agent = icon->kind == WingIcon::Kind::agent;
    const QString word = WingIcons::buttonWord(*icon, live_ ? std::optional(live_->kind) : std::nullopt);
    const double bw = labelButtonWidth(word, true);
    const double hideW = agent ? labelButtonWidth(hideWord, false) + 6 : 0;
    const double W = geometry_.width;
    const double maxW = std::min(W - 16, 360.0);
    const auto measureTitle = measureIn(labelTitleFont()), measureSub = measureIn(labelSubFont());
    const PeekFit::PeekLines fitted = PeekFit::fitPeek(line->title, line->sub, std::max(maxW - (bw + hideW + 92), 24.0),
                                                       measureTitle, measureSub, 1, PeekFit::Keep::start);
    double w = measureTitle(fitted.title);
    for (const QString& sub : fitted.sub)
        w = std::max(w, measureSub(sub));
    const WingIcons::Label size = WingIcons::label(30, std::ceil(w) + 1, bw + hideW, anchor.width(), maxW);
    // Centred under the item, 6 points below it, kept 8 points inside the view.
    const double x = std::min(std::max(anchor.center().x() - size.body / 2, 8.0), W - 8 - size.body);
    const double y = anchor.top() - 6 - labelHeight;

    labelBack_->setFrame({x, y, size.body, labelHeight});
    labelBack_->setCornerRadius(18);
    const QImage lead = leadImage(*line);
    labelMark_->setContents(lead);
    labelMark_->setFrame({size.left - 3, 14.25, 36, 36});
    labelMark_->setHidden(lead.isNull());
    placeLeadPet(labelPet_, labelBack_, *line, {size.left, 17.25, 30, 30}, !lead.isNull());
    const auto& skin = spec(Theme::skin());
    labelTitle_->setFont(labelTitleFont());
    labelTitle_->setForegroundColor(Theme::skin() == Skin::eink ? Theme::ns("pill-ink", ThemeName::light)
                                                                : QColor(Qt::white));
    labelTitle_->setKerning(-0.15 * skin.fonts.tracking);
    labelTitle_->setString(fitted.title);
    labelTitle_->setFrame({size.left + 42, 31.5, size.text + 4, 21});
    labelSub_->setFont(labelSubFont());
    labelSub_->setForegroundColor(Theme::pillMuted());
    labelSub_->setString(fitted.sub.isEmpty() ? QString() : fitted.sub.first());
    labelSub_->setFrame({size.left + 42, 12, size.text + 4, 19.5});
    double x2 = size.left + 42 + size.text + 14;
    labelHide_->setHidden(!agent);
    if (agent) {
        dressButton(labelHide_, labelHideText_, hideWord, false);
        labelHide_->setFrame({x2, 20.25, labelButtonWidth(hideWord, false), 24});
        x2 += labelButtonWidth(hideWord, false) + 6;
    }
    dressButton(labelButton_, labelButtonText_, word, true);
    labelButton_->setFrame({x2, 20.25, bw, 24});
    bubbleLabelOn_ = LabelOn{{x, y, size.body, labelHeight}, kind, agent ? std::optional(icon->agentId) : std::nullopt};
    updateTrackingAreas();
    fadeTo(labelBack_, 1, labelFade, QStringLiteral("fade"));
}

void IslandView::hideLabel() {
    bubbleLabelOn_.reset();
    if (!labelBack_) return;
    updateTrackingAreas();
    fadeTo(labelBack_, 0, labelFade, QStringLiteral("fade"));
}

} // namespace vetra
