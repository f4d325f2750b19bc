#include "VetraNative/Notch/IslandAskRow.h"

#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Notch/IslandGel.h"
#include "VetraNative/Notch/IslandLead.h"
#include "VetraNative/Notch/IslandMoves.h"
#include "VetraNative/Theme/Theme.h"

#include <algorithm>

namespace vetra {

namespace {

constexpr double rowHeight = 27.5;

QColor askWhite(double alpha) {
    QColor c(Qt::white);
    c.setAlphaF(float(alpha));
    return c;
}

bool askMonochrome() { return Theme::style() == ThemeStyle::mono || spec(Theme::skin()).monochrome; }

// A frame given by its distance from the view's top edge.
QRectF below(double viewTop, double x, double top, double width, double height) {
    return {x, viewTop - top - height, width, height};
}

} // namespace

IslandAskRow::IslandAskRow(const LayerPtr& chip) : chip_(chip) {
    holdTimer_.setSingleShot(true);
    holdTimer_.setTimerType(Qt::PreciseTimer);
    holdTimer_.setInterval(900);
    connect(&holdTimer_, &QTimer::timeout, this, &IslandAskRow::finishHold);
    connect(&guard_, &AnswerGuard::readyChanged, this, [this](bool ready) {
        if (ready) fade(1);
    });
}

void IslandAskRow::arm() {
    guard_.arm();
    for (const LayerPtr& button : {yesLayer_, noLayer_, moreLayer_}) {
        button->removeAnimation("opacity");
        button->setOpacity(waitingOpacity);
    }
}

void IslandAskRow::fade(double to) {
    if (!yesLayer_) return;
    for (const LayerPtr& button : {yesLayer_, noLayer_, moreLayer_}) {
        const double from = IslandMoves::presented(button, "opacity");
        button->removeAnimation("opacity");
        if (!IslandMoves::reduced() && from != to) button->addAnimation(BasicAnimation("opacity", from, to, 0.15), "opacity");
        button->setOpacity(to);
    }
}

void IslandAskRow::landed() {
    if (asking_) guard_.rewait();
}

void IslandAskRow::build() {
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
        chip_->addSublayer(button);
    }
}

void IslandAskRow::layout(bool ask, bool hold, double left, double top, double yesW, double noW, const QString& yes,
                          const QString& no, const std::optional<QString>& more, double viewTop) {
    asking_ = ask;
    holding_ = hold;
    cancelHold();
    if (!yesLayer_) build();
    const auto& skin = spec(Theme::skin());
    if (hold) {
        yesLayer_->setBackgroundColor(askWhite(0.16));
        yesText_->setForegroundColor(Qt::white);
    } else if (skin.controls == SkinSpec::Controls::native) {
        yesLayer_->setBackgroundColor(Theme::ns("blue", ThemeName::dark));
        yesText_->setForegroundColor(Qt::white);
    } else {
        yesLayer_->setBackgroundColor(Qt::white);
        yesText_->setForegroundColor(Qt::black);
    }
    holdFill_->setBackgroundColor(askMonochrome() ? askWhite(0.4) : Theme::ns("pink", ThemeName::dark));
    holdFill_->setHidden(!hold);
    for (const auto& label : {yesText_, noText_, moreText_})
        label->setFont(IslandLead::answerFont());
    yesText_->setString(hold ? QStringLiteral("Hold to ") + yes.toLower() : yes);
    noText_->setString(no);
    noText_->setForegroundColor(Qt::white);
    moreText_->setString(more.value_or(QString()));
    moreText_->setForegroundColor(Qt::white);
    noLayer_->setBackgroundColor(askWhite(0.14));
    moreLayer_->setBackgroundColor(askWhite(0.14));
    // The aqua skin's buttons are gel capsules; approving pulses unless motion is reduced.
    if (skin.controls == SkinSpec::Controls::gel && !hold) {
        IslandGel::dress(yesLayer_, Gel::blue, !IslandMoves::reduced(), {yesW, rowHeight});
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
        guard_.disarm();
        fade(1);
        return;
    }
    arm();
    moreLayer_->setHidden(!more);
    const double mw = more ? IslandLead::answerWidth(*more) + 6 : 0;
    // Deny, the third button, approve: left to right, 6 points apart.
    noLayer_->setFrame(below(viewTop, left, top, noW, rowHeight));
    moreLayer_->setFrame(below(viewTop, left + noW + 6, top, std::max(mw - 6, 0.0), rowHeight));
    yesLayer_->setFrame(below(viewTop, left + noW + 6 + mw, top, yesW, rowHeight));
    holdFill_->setFrame({0, 0, 0, rowHeight});
    for (const auto& [button, label] :
         {std::pair{yesLayer_, yesText_}, std::pair{noLayer_, noText_}, std::pair{moreLayer_, moreText_}}) {
        // The label's top 4 points below the button's top (y up).
        label->setFrame({0, rowHeight - 4 - 19.5, button->bounds().width(), 19.5});
    }
}

void IslandAskRow::hide(bool keepMore) {
    for (const LayerPtr& layer : {yesLayer_, noLayer_})
        if (layer) layer->setHidden(true);
    if (moreLayer_ && !keepMore) moreLayer_->setHidden(true);
    cancelHold();
    asking_ = false;
}

void IslandAskRow::end() {
    cancelHold();
    asking_ = false;
    if (yesLayer_) IslandGel::stop(yesLayer_);
}

void IslandAskRow::calm() {
    if (yesLayer_) IslandGel::stop(yesLayer_);
}

std::optional<bool> IslandAskRow::answer(const QPointF& point) const {
    if (!ready() || !yesLayer_) return std::nullopt;
    auto over = [&](const LayerPtr& button) {
        return !button->hidden() && button->frame().adjusted(-2, -4, 2, 4).contains(point);
    };
    if (over(yesLayer_)) return true;
    if (over(noLayer_)) return false;
    return std::nullopt;
}

void IslandAskRow::beginHold() {
    cancelHold();
    if (!pressTakes()) return;
    const double w = yesLayer_->bounds().width();
    BasicAnimation grow("bounds.size.width", 0.0, w, 0.9);
    holdFill_->addAnimation(grow, "hold");
    holdFill_->setBounds({0, 0, w, rowHeight});
    holdTimer_.start();
}

void IslandAskRow::cancelHold() {
    if (!holdTimer_.isActive()) return;
    holdTimer_.stop();
    const double shown = IslandMoves::presented(holdFill_, "bounds.size.width");
    SpringAnimation back("bounds.size.width", shown, 0.0, 1, 260, 18);
    holdFill_->addAnimation(back, "hold");
    holdFill_->setBounds({0, 0, 0, rowHeight});
}

void IslandAskRow::finishHold() {
    yesText_->setString(QStringLiteral("\u2713"));
    yesText_->setForegroundColor(Qt::white);
    asking_ = false;
    IslandGel::stop(yesLayer_);
    if (onHeld) onHeld();
}

} // namespace vetra
