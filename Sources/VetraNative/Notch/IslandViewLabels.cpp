// What a wing item says about itself (an icon peek in the chip), the chip's small buttons
// for it, and the clicks that land on them.
#include "VetraNative/Notch/IslandView.h"

#include "VetraCore/Support/Clock.h"
#include "VetraNative/Layers/Transaction.h"
#include "VetraNative/Mascot/PlainPet.h"
#include "VetraNative/Theme/Theme.h"

#include <cmath>
#include <QFontMetricsF>

namespace vetra {

namespace {

QFont buttonFont() { return Theme::font(Theme::Face::text, 12, 600); }

const QString hideWord = QStringLiteral("Hide");

// A quick squeeze about a layer's middle: the click was taken.
void pressBounce(const LayerPtr& layer) {
    KeyframeAnimation bounce("transform.scale");
    bounce.values = {1.0, 0.92, 1.0};
    bounce.keyTimes = {0, 0.4, 1};
    bounce.duration = 0.22;
    layer->addAnimation(bounce, "bounce");
}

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
    if (mode_ != IslandMode::peek || !iconPeek_ || moving_) return false;
    const QPointF p = toLayerSpace(widgetPoint);
    const Shape& peek = geometry_.peek;
    const double down = geometry_.height - p.y();
    return down > NotchLayout::pillHeight() && QRectF(peek.left, geometry_.height - peek.height, peek.width(), peek.height).contains(p);
}

bool IslandView::labelClick(const QPointF& widgetPoint) {
    const QPointF p = toLayerSpace(widgetPoint);
    // The hide button is small: a little slack around it still counts.
    if (mode_ == IslandMode::peek && iconPeek_ && iconPeek_->kind == WingIcon::Kind::agent && chipHide_ &&
        !chipHide_->hidden() && chipHide_->frame().adjusted(-2, -3, 2, 3).contains(p)) {
        pressBounce(chipHide_);
        if (onHideAgent) onHideAgent(iconPeek_->agentId);
        return true;
    }
    if (onLabel(widgetPoint)) {
        if (const auto target = hoverTarget(widgetPoint)) {
            if (onWingClick) onWingClick(*target);
            return true;
        }
    }
    return false;
}

} // namespace vetra
