// The peek chip and the ask card of the island view.
#include "VetraCore/Presence/PeekFit.h"
#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Notch/IslandGel.h"
#include "VetraNative/Notch/IslandView.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Panel/Kit/IconViews.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <algorithm>
#include <cmath>
#include <QFontMetricsF>
#include <QPainter>

namespace vetra {

namespace {

QFont titleFont() { return Theme::font(Theme::Face::display, 15, 600); }
QFont subFont() { return Theme::font(Theme::Face::text, 13, 400); }
QFont answerFont() { return Theme::font(Theme::Face::text, 13, 600); }

std::function<double(const QString&)> measure(const QFont& font) {
    return [metrics = QFontMetricsF(font)](const QString& text) { return metrics.horizontalAdvance(text); };
}

QColor white(double alpha) {
    QColor c(Qt::white);
    c.setAlphaF(float(alpha));
    return c;
}

bool monochrome() { return Theme::style() == ThemeStyle::mono || spec(Theme::skin()).monochrome; }

constexpr double rowHeight = 27.5;

} // namespace

double IslandView::askWidth(const QString& word) { return std::ceil(measure(answerFont())(word) + 24); }

QImage IslandView::symbolImage(const QString& name, double box) {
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

QRectF IslandView::fromTop(double x, double top, double width, double height) const {
    return {x, geometry_.height - top - height, width, height};
}

void IslandView::hideChipParts(bool keepMore) {
    for (const LayerPtr& layer : {LayerPtr(chipTitle_), LayerPtr(chipSub_), leadIcon_, yesLayer_, noLayer_, chipButton_, chipHide_})
        if (layer) layer->setHidden(true);
    if (moreLayer_ && !keepMore) moreLayer_->setHidden(true);
    cancelHold();
    asking_ = false;
}

void IslandView::closeMusicPeek() {
    if (!musicPeek_) return;
    musicPeek_ = false;
    musicPeekCard_.hide();
    updateWing();
}

void IslandView::endShelfPeek() {
    if (!shelfPeek_) return;
    shelfPeek_ = false;
    shelfFiles_.clear();
    pressed_.reset();
    if (shelfCard_) shelfCard_->hide();
}

void IslandView::setMusicPeek(const MusicCard& card) {
    bool replan = !(musicPeek_ && mode_ == IslandMode::peek);
    endShelfPeek();
    iconPeek_.reset();
    musicPeek_ = true;
    updateWing();
    glow_.hide();
    hideChipParts(false);
    const double t = NotchLayout::pillHeight() + 6;
    const double height = std::ceil(t + 76 + 14), ink = std::ceil(t + 76);
    replan = replan || height != peekHeight_ || ink != peekInk_;
    widthFloor_ = 0;
    heightFloor_ = peekHeight_ = height;
    chipWidth_ = 0;
    peekInk_ = ink;
    relayoutGeometry();
    const Shape& peek = geometry_.peek;
    musicPeekCard_.show(card, {peek.left + 18, geometry_.height - t - 76, peek.width() - 36, 76});
    if (replan && mode_ == IslandMode::peek) plan(IslandMode::peek, IslandMode::peek);
}

void IslandView::setShelfPeek(const IslandShelfCard::Look& look, const QList<ShelfPeekFile>& files,
                              std::optional<int> selected, bool summoned) {
    bool replan = !(shelfPeek_ && mode_ == IslandMode::peek);
    closeMusicPeek();
    iconPeek_.reset();
    shelfPeek_ = true;
    shelfLook_ = look;
    shelfFiles_ = files;
    hideChipParts(true);
    const double P = NotchLayout::pillHeight();
    const double widest = NotchLayout::chipMax(metrics_, geometry_.width);
    const double pillW = geometry_.pill.width();
    double height, ink, wanted;
    if (look.kind == IslandShelfCard::Look::Kind::target) {
        peekTone_ = NoticeGlow::Tone::info();
        height = look.over ? 108 : 96;
        ink = height - 12;
        // The card sits 14 in from each side of the chip.
        const double words = shelfCard_ ? shelfCard_->targetWidth(look, int(files.size()), summoned) + 28 : 0;
        wanted = std::max(pillW + (look.over ? 88 : 56), words);
    } else {
        height = P + 6 + 40 + 14;
        ink = height - 14;
        const double row = shelfCard_ ? shelfCard_->filesWidth(files, summoned, widest) : 0;
        wanted = std::max(row, pillW + 40);
    }
    const double width = std::min(wanted, widest);
    replan = replan || height != peekHeight_ || width != chipWidth_;
    widthFloor_ = 0;
    heightFloor_ = peekHeight_ = height;
    chipWidth_ = width;
    peekInk_ = ink;
    relayoutGeometry();
    const Shape& peek = geometry_.peek;
    QRectF rect;
    if (look.kind == IslandShelfCard::Look::Kind::target) {
        const double h = peek.height - (P + 2) - 12;
        rect = {peek.left + 14, geometry_.height - (P + 2) - h, peek.width() - 28, h};
    } else {
        rect = {peek.left, geometry_.height - (P + 6) - 40, peek.width(), 40};
    }
    if (shelfCard_) shelfCard_->show(look, files, selected, summoned, rect);
    if (look.kind == IslandShelfCard::Look::Kind::target) {
        if (mode_ == IslandMode::peek && !glow_.tone()) glow_.show(NoticeGlow::Tone::info());
    } else {
        glow_.hide();
    }
    if (replan && mode_ == IslandMode::peek) plan(IslandMode::peek, IslandMode::peek);
}

void IslandView::setPeek(const PeekLine& line) {
    // The peek kinds exclude one another.
    closeMusicPeek();
    endShelfPeek();
    // The same peek laid out again never shrinks; another one starts afresh.
    if (mode_ != IslandMode::peek || musicPeek_ || line.icon != iconPeek_) {
        widthFloor_ = 0;
        heightFloor_ = 0;
    }
    iconPeek_ = line.icon;
    chipTitle_->setHidden(false);
    chipSub_->setHidden(false);
    peekTone_ = line.tone;
    if (mode_ == IslandMode::peek) {
        // An icon peek only describes a wing item: no glow.
        if (line.icon) {
            glow_.hide();
        } else {
            glow_.show(line.tone);
        }
    }

    const double P = NotchLayout::pillHeight(), T = P + 2;
    const double chipMax = NotchLayout::chipMax(metrics_, geometry_.width);
    const QString approve = line.hold ? QStringLiteral("Hold to ") + line.yes.toLower() : line.yes;
    const double holdExtra = line.hold ? 18 : 0;
    const double yesW = askWidth(approve), noW = askWidth(line.no);
    const double moreW = line.more ? askWidth(*line.more) + 6 : 0;
    const double buttonW = iconButtonsWidth(line.icon);
    const double reserve = line.icon ? 78 + buttonW + 14 : 78;

    const auto measureTitle = measure(titleFont()), measureSub = measure(subFont());
    const PeekFit::PeekLines fitted = PeekFit::fitPeek(line.title, line.sub, std::max(chipMax - reserve - 1, 24.0), measureTitle,
                                              measureSub, line.lines, PeekFit::Keep::start);
    const auto n = fitted.sub.size();
    const double textH = double(std::max<qsizetype>(n, 1)) * 19.5 + 21;
    const double full = T + (line.ask ? 37.5 : 0) + textH;
    const double height = std::max(heightFloor_, std::ceil(full + 16));
    const double ink = std::min(std::ceil(full), height);
    const double titleW = measureTitle(fitted.title);
    double subW = 0;
    for (const QString& s : fitted.sub)
        subW = std::max(subW, measureSub(s));
    const double textW = std::max(titleW, subW);
    const double buttonsW = holdExtra + yesW + 6 + noW + moreW;
    const double contentW = line.ask ? std::max(textW, buttonsW) : textW;
    const double width = line.icon ? std::min(std::max(widthFloor_, std::ceil(reserve + std::ceil(contentW) + 1)), chipMax)
                                   : NotchLayout::chipWidth(contentW, 78, widthFloor_, chipMax);

    widthFloor_ = width;
    heightFloor_ = height;
    const bool changed = width != chipWidth_ || height != peekHeight_ || ink != peekInk_;
    chipWidth_ = width;
    peekHeight_ = height;
    peekInk_ = ink;

    // The mark, the text column and the answer row are centred in a body at least 40
    // points wider than the pill.
    const double bodyW = std::max(chipWidth_, geometry_.pill.width() + 40);
    const double bodyX = geometry_.width / 2 - bodyW / 2;
    const double fixed = 30 + 12 + (buttonW > 0 ? buttonW + 14 : 0);
    const double text = std::max(0.0, std::min(std::ceil(contentW) + 1, bodyW - 36 - fixed));
    const double markX = bodyX + std::round((bodyW - fixed - text) / 2);

    if (!leadIcon_) {
        leadIcon_ = Layer::create();
        leadIcon_->setContentsGravity(ContentsGravity::ResizeAspect);
        chipLayer_->addSublayer(leadIcon_);
    }
    const QImage lead = leadImage(line);
    leadIcon_->setContents(lead);
    leadIcon_->setFrame(fromTop(markX - 3, T - 6.5, 36, 36));
    leadIcon_->setHidden(lead.isNull());
    placeLeadPet(chipPet_, chipLayer_, line, fromTop(markX, T - 3.5, 30, 30), !lead.isNull());
    if ((!line.image.isNull() || line.symbol) && mode_ != IslandMode::peek) popLead();

    const double textX = markX + 42;
    layoutIconButtons(textX + text + 14, T + (textH - 24) / 2);
    layoutAsk(line.ask, line.hold, textX, T + textH + 10, holdExtra + yesW, noW, line.yes, line.no, line.more);

    const auto& skin = spec(Theme::skin());
    chipTitle_->setFont(titleFont());
    chipTitle_->setForegroundColor(Theme::skin() == Skin::eink ? Theme::ns("pill-ink", ThemeName::light) : QColor(Qt::white));
    chipTitle_->setKerning(-0.15 * skin.fonts.tracking);
    chipTitle_->setString(fitted.title);
    chipTitle_->setFrame(fromTop(textX, T, textW + 4, 21));
    chipSub_->setFont(subFont());
    chipSub_->setForegroundColor(Theme::pillMuted());
    chipSub_->setLineHeight(19.5);
    chipSub_->setString(fitted.sub.join('\n'));
    chipSub_->setFrame(fromTop(textX, T + 21, textW + 4, double(n) * 19.5));

    relayoutGeometry();
    if (changed && mode_ == IslandMode::peek) plan(IslandMode::peek, IslandMode::peek);
}

void IslandView::popLead() {
    if (reduceMotion()) return;
    const double t = leadIcon_->currentTime() + 0.08;
    SpringAnimation scale("transform.scale", 0.45, 1.0, 0.8, 190, 12);
    SpringAnimation drop("transform.translation.y", 10.0, 0.0, 0.8, 190, 15);
    BasicAnimation fade("opacity", 0.0, 1.0, 0.18);
    for (auto* a : std::initializer_list<PropertyAnimation*>{&scale, &drop, &fade}) {
        a->beginTime = t;
        a->fillMode = FillMode::Backwards;
        leadIcon_->addAnimation(*a, a->keyPath());
    }
}

void IslandView::layoutAsk(bool ask, bool hold, double left, double top, double yesW, double noW,
                           const QString& yes, const QString& no, const std::optional<QString>& more) {
    asking_ = ask;
    holding_ = hold;
    cancelHold();
    if (!yesLayer_) {
        yesLayer_ = Layer::create();
        noLayer_ = Layer::create();
        moreLayer_ = Layer::create();
        yesText_ = TextLayer::create();
        noText_ = TextLayer::create();
        moreText_ = TextLayer::create();
        holdFill_ = Layer::create();
        holdFill_->setAnchorPoint({0, 0.5});
        yesLayer_->addSublayer(holdFill_);
        const std::pair<LayerPtr, std::shared_ptr<TextLayer>> buttons[] = {
            {noLayer_, noText_}, {moreLayer_, moreText_}, {yesLayer_, yesText_}};
        for (const auto& [button, label] : buttons) {
            button->setCornerRadius(13.75);
            button->setMasksToBounds(true);
            label->setAlignment(TextLayer::Alignment::Center);
            button->addSublayer(label);
            chipLayer_->addSublayer(button);
        }
    }
    const auto& skin = spec(Theme::skin());
    if (hold) {
        yesLayer_->setBackgroundColor(white(0.16));
        yesText_->setForegroundColor(Qt::white);
    } else if (skin.controls == SkinSpec::Controls::native) {
        yesLayer_->setBackgroundColor(Theme::ns("blue", ThemeName::dark));
        yesText_->setForegroundColor(Qt::white);
    } else {
        yesLayer_->setBackgroundColor(Qt::white);
        yesText_->setForegroundColor(Qt::black);
    }
    holdFill_->setBackgroundColor(monochrome() ? white(0.4) : Theme::ns("pink", ThemeName::dark));
    holdFill_->setHidden(!hold);
    for (const auto& label : {yesText_, noText_, moreText_})
        label->setFont(answerFont());
    yesText_->setString(hold ? QStringLiteral("Hold to ") + yes.toLower() : yes);
    noText_->setString(no);
    noText_->setForegroundColor(Qt::white);
    moreText_->setString(more.value_or(QString()));
    moreText_->setForegroundColor(Qt::white);
    noLayer_->setBackgroundColor(white(0.14));
    moreLayer_->setBackgroundColor(white(0.14));
    // The aqua skin's buttons are gel capsules; approving pulses unless motion is reduced.
    if (skin.controls == SkinSpec::Controls::gel && !hold) {
        IslandGel::dress(yesLayer_, Gel::blue, !reduceMotion(), {yesW, rowHeight});
        IslandGel::dress(noLayer_, Gel::white, false, {noW, rowHeight});
        yesText_->setForegroundColor(Qt::black);
        noText_->setForegroundColor(Qt::black);
    } else {
        IslandGel::dress(yesLayer_, std::nullopt, false, {yesW, rowHeight});
        IslandGel::dress(noLayer_, std::nullopt, false, {noW, rowHeight});
    }

    yesLayer_->setHidden(!ask);
    noLayer_->setHidden(!ask);
    if (!ask) {
        moreLayer_->setHidden(true);
        return;
    }
    moreLayer_->setHidden(!more);
    const double mw = more ? askWidth(*more) + 6 : 0;
    // Deny, the third button, approve: left to right, 6 points apart.
    noLayer_->setFrame(fromTop(left, top, noW, rowHeight));
    moreLayer_->setFrame(fromTop(left + noW + 6, top, std::max(mw - 6, 0.0), rowHeight));
    yesLayer_->setFrame(fromTop(left + noW + 6 + mw, top, yesW, rowHeight));
    holdFill_->setFrame({0, 0, 0, rowHeight});
    for (const auto& [button, label] :
         {std::pair{yesLayer_, yesText_}, std::pair{noLayer_, noText_}, std::pair{moreLayer_, moreText_}}) {
        // The label's top 4 points below the button's top (y up).
        label->setFrame({0, rowHeight - 4 - 19.5, button->bounds().width(), 19.5});
    }
}

void IslandView::endAsk() {
    cancelHold();
    asking_ = false;
    if (yesLayer_) IslandGel::stop(yesLayer_);
}

std::optional<bool> IslandView::answer(const QPointF& widgetPoint) const {
    if (!asking_ || mode_ != IslandMode::peek || !yesLayer_) return std::nullopt;
    const QPointF p = toLayerSpace(widgetPoint); // chipLayer spans the view
    auto over = [&](const LayerPtr& button) {
        return !button->hidden() && button->frame().adjusted(-2, -4, 2, 4).contains(p);
    };
    if (over(yesLayer_)) return true;
    if (over(noLayer_)) return false;
    return std::nullopt;
}

void IslandView::beginHold() {
    cancelHold();
    const double w = yesLayer_->bounds().width();
    BasicAnimation grow("bounds.size.width", 0.0, w, 0.9);
    holdFill_->addAnimation(grow, "hold");
    holdFill_->setBounds({0, 0, w, rowHeight});
    holdTimer_.start();
}

void IslandView::cancelHold() {
    if (!holdTimer_.isActive()) return;
    holdTimer_.stop();
    const double shown = layervalue::toDouble(holdFill_->presentationValue("bounds.size.width"));
    SpringAnimation back("bounds.size.width", shown, 0.0, 1, 260, 18);
    holdFill_->addAnimation(back, "hold");
    holdFill_->setBounds({0, 0, 0, rowHeight});
}

void IslandView::finishHold() {
    yesText_->setString(QStringLiteral("\u2713"));
    yesText_->setForegroundColor(Qt::white);
    asking_ = false;
    IslandGel::stop(yesLayer_);
    if (onAnswer) onAnswer(true);
}

} // namespace vetra
