#include "VetraNative/Panel/Tiles/Day/DayParts.h"

#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Theme/SymbolIcons.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vetra {

DayRing::DayRing(double progress, const QString& symbol, const QString& ink, QWidget* parent)
    : QWidget(parent), progress_(progress), symbol_(symbol), ink_(ink) {
    setFixedSize(104, 104);
}

void DayRing::set(double progress, const QString& symbol, const QString& ink) {
    if (progress == progress_ && symbol == symbol_ && ink == ink_) return;
    progress_ = progress;
    symbol_ = symbol;
    ink_ = ink;
    update();
}

void DayRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = tileScheme(this);
    const QColor ink = TokenStyle::resolved(ink_, scheme);
    const double line = 8;
    const QRectF r = QRectF(rect()).adjusted(line / 2 + 1, line / 2 + 1, -line / 2 - 1, -line / 2 - 1);
    QColor track = ink;
    track.setAlphaF(0.16);
    p.setPen(QPen(track, line, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(r);
    const double share = std::clamp(progress_, 0.0, 1.0);
    if (share > 0) {
        p.setPen(QPen(ink, line, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(r, 90 * 16, -static_cast<int>(std::lround(share * 360 * 16)));
    }
    const double s = 28;
    SymbolIcons::paint(p, QRectF(width() / 2.0 - s / 2, height() / 2.0 - s / 2, s, s), symbol_, ink);
}

ClockPlayButton::ClockPlayButton(bool running, const QString& stopWord, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), running_(running) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(running ? stopWord : QStringLiteral("Start"));
    setToolTip(accessibleName());
    connect(this, &QAbstractButton::clicked, this, [action] { action(); });
}

void ClockPlayButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = tileScheme(this);
    const QColor fill = PrimaryStyle::resolve(scheme, TokenStyle{QStringLiteral("ink-violet")});
    p.setPen(Qt::NoPen);
    p.setBrush(isDown() ? fill.darker(115) : fill);
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    const double s = 20;
    SymbolIcons::paint(p, QRectF(width() / 2.0 - s / 2, height() / 2.0 - s / 2, s, s),
                       running_ ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"), Qt::white);
}

void DayText::setToken(const QString& token) {
    if (token == token_) return;
    token_ = token;
    update();
}

void DayText::paintEvent(QPaintEvent* e) {
    const QColor ink = TokenStyle::resolved(token_, tileScheme(this));
    if (palette().color(QPalette::WindowText) != ink) {
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, ink);
        setPalette(pal);
    }
    QLabel::paintEvent(e);
}

void retireDayWidget(QWidget* widget) {
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

QLabel* dayLabel(const QString& text, double size, double weight, const QString& token, QWidget* parent,
                 Theme::Face face) {
    auto* label = new DayText(text, token, parent);
    label->setFont(Theme::font(face, size, weight));
    return label;
}

void setDayLabelInk(QLabel* label, const QString& token) {
    if (auto* text = qobject_cast<DayText*>(label)) text->setToken(token);
}

DayTicking::DayTicking(QWidget* owner, std::function<std::optional<double>()> wait, std::function<void()> tick)
    : QObject(owner), owner_(owner), wait_(std::move(wait)), tick_(std::move(tick)) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        tick_();
        rearm();
    });
    owner_->installEventFilter(this);
}

void DayTicking::rearm() {
    timer_.stop();
    if (!owner_->isVisible()) return;
    if (const auto ms = wait_()) timer_.start(static_cast<int>(std::ceil(std::max(*ms, 1.0))));
}

bool DayTicking::eventFilter(QObject* watched, QEvent* event) {
    if (watched == owner_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        if (event->type() == QEvent::Show) tick_();
        rearm();
    }
    return false;
}

} // namespace vetra
