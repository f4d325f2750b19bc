#include "VetraNative/Music/Views/VolumeCard.h"

#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Music/MusicService.h"
#include "VetraNative/Panel/Kit/KitShadow.h"
#include "VetraNative/Panel/Kit/KitTween.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/Kit/NativeKit.h"
#include "VetraNative/Panel/Kit/Popover.h"
#include "VetraNative/Panel/Kit/SkinLooks.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <algorithm>
#include <cmath>
#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>

namespace vetra {

namespace {

QColor ink(const QString& token) { return TokenStyle::resolved(token, ThemeController::scheme()); }

// The row's mute button: a speaker, crossed out at 0, in an 18-point square.
class MuteButton : public QAbstractButton {
public:
    MuteButton(std::function<double()> value, QWidget* parent) : QAbstractButton(parent), value_(std::move(value)) {
        setFixedSize(18, 18);
        setCursor(Qt::PointingHandCursor);
        press_ = new PressStyle(this);
        relabel();
    }
    bool muted() const { return value_() == 0; }
    void relabel() {
        setAccessibleName(muted() ? QStringLiteral("Unmute") : QStringLiteral("Mute"));
        setToolTip(accessibleName());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        press_->apply(p, r);
        const double s = 11;
        SymbolIcons::paint(p, QRectF(r.center().x() - s / 2, r.center().y() - s / 2, s, s),
                           muted() ? QStringLiteral("speaker.slash.fill") : QStringLiteral("speaker.fill"),
                           ink(QStringLiteral("muted-deep")));
    }

private:
    std::function<double()> value_;
    PressStyle* press_;
};

// The kit's volume track for the drawn control families: a thin capsule with the level
// filled in, thicker and with its knob while the pointer is over the row. A press or a drag
// sets the level where the pointer is.
class DrawnTrack : public QWidget {
public:
    DrawnTrack(VolumeRow& row, QWidget* parent) : QWidget(parent), row_(row) {
        setFixedHeight(18);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeName scheme = ThemeController::scheme();
        const double hover = std::clamp(row_.hoverShown(), 0.0, 1.0);
        const double w = width(), h = height();
        const double t = 3 + 2 * hover;
        const double level = std::clamp(row_.value(), 0.0, 100.0) * w / 100;
        p.fillPath(SkinLooks::capsule(QRectF(0, (h - t) / 2, w, t)), TokenStyle::resolved(QStringLiteral("wash-2"), scheme));
        if (level > 0)
            p.fillPath(SkinLooks::capsule(QRectF(0, (h - t) / 2, level, t)),
                       TokenStyle::resolved(QStringLiteral("muted-deep"), scheme));
        if (hover <= 0) return;
        const double side = 12 * (0.4 + 0.6 * hover);
        const double x = std::clamp(level - 6, 0.0, std::max(0.0, w - 12)) + 6;
        QPainterPath knob;
        knob.addEllipse(QRectF(x - side / 2, h / 2 - side / 2, side, side));
        paintThemeShadow(p, knob, QStringLiteral("sh-knob"), scheme);
        p.fillPath(knob, TokenStyle::resolved(QStringLiteral("knob"), scheme));
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
        follow(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (e->buttons() & Qt::LeftButton) follow(e);
    }

private:
    void follow(QMouseEvent* e) {
        row_.setValue(VolumeRow::valueAt(e->position().x(), width()));
        e->accept();
    }
    VolumeRow& row_;
};

} // namespace

VolumeRow::Muted VolumeRow::toggleMute(double value, double before) {
    if (value > 0) return {0, value};
    return {std::max(before, 10.0), before};
}

double VolumeRow::valueAt(double x, double width) {
    const double w = width < 1 ? 1 : width;
    return std::round(std::clamp(x, 0.0, std::max(width, 0.0)) / w * 100);
}

int VolumeRow::sent(double value) { return int(std::lround(value)); }

VolumeRow::VolumeRow(MusicService& music, QWidget* parent) : QWidget(parent), music_(&music) {
    setAttribute(Qt::WA_Hover);
    setAccessibleName(QStringLiteral("Volume"));
    hover_ = new KitTween(this, 0);
    hover_->onFrame = [this] {
        if (track_) track_->update();
    };
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 0, 6, 0);
    row->setSpacing(10);
    auto* mute = new MuteButton([this] { return value_; }, this);
    mute_ = mute;
    connect(mute, &QAbstractButton::clicked, this, [this] { toggleMute(); });
    row->addWidget(mute);
    if (Theme::skinSpec().controls == SkinSpec::Controls::native) {
        slider_ = new QSlider(Qt::Horizontal, this);
        slider_->setRange(0, 100);
        slider_->setAttribute(Qt::WA_MacSmallSize);
        followScheme(slider_);
        connect(slider_, &QSlider::valueChanged, this, [this](int v) { setValue(v); });
        row->addWidget(slider_, 1);
    } else {
        track_ = new DrawnTrack(*this, this);
        row->addWidget(track_, 1);
    }
    loud_ = new QWidget(this);
    loud_->setFixedSize(18, 18);
    loud_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(loud_);
    // The card shows the service's volume at once, and follows a change made elsewhere.
    value_ = music.volume();
    connect(&music, &MusicService::changed, this, [this] {
        if (music_ && music_->volume() != sent(value_)) {
            value_ = music_->volume();
            showValue();
        }
    });
    showValue();
}

double VolumeRow::hoverShown() const { return hover_->value(); }

void VolumeRow::setValue(double value) {
    value = std::clamp(value, 0.0, 100.0);
    if (value == value_) return;
    value_ = value;
    showValue();
    if (music_ && music_->volume() != sent(value_)) music_->setVolume(sent(value_));
}

void VolumeRow::toggleMute() {
    const Muted next = toggleMute(value_, before_);
    before_ = next.before;
    setValue(next.value);
}

void VolumeRow::showValue() {
    static_cast<MuteButton*>(mute_)->relabel();
    if (slider_ && slider_->value() != int(value_)) {
        const QSignalBlocker quiet(slider_);
        slider_->setValue(int(std::lround(value_)));
    }
    if (track_) track_->update();
    setAccessibleDescription(QString::number(int(value_)));
}

bool VolumeRow::event(QEvent* event) {
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
        hover_->animate(event->type() == QEvent::HoverEnter ? 1 : 0, kitMotion(Motion::snappy()));
    return QWidget::event(event);
}

void VolumeRow::paintEvent(QPaintEvent*) {
    // The loud speaker in its square at the row's end.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(loud_->geometry());
    const double s = 11;
    SymbolIcons::paint(p, QRectF(r.center().x() - s / 2, r.center().y() - s / 2, s, s),
                       QStringLiteral("speaker.wave.3.fill"), ink(QStringLiteral("muted-deep")));
}

VolumeButton::VolumeButton(MusicService& music, QWidget* parent)
    : IconButton(QStringLiteral("speaker.wave.2.fill"), QStringLiteral("Volume"), false, 30, std::nullopt, {}, parent),
      music_(&music) {
    QPointer<MusicService> service(&music);
    popover_ = new PindlePopover(this, PopoverEdge::bottom, [service]() -> QWidget* {
        auto* card = new QWidget;
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(12, 12, 12, 12);
        if (service) column->addWidget(new VolumeRow(*service, card));
        card->setFixedWidth(200 + 2 * 12);
        return card;
    });
    connect(this, &QAbstractButton::clicked, this, [this] { popover_->setPresented(!popover_->presented()); });
    connect(popover_, &PindlePopover::presentedChanged, this, [this](bool on) { setOn(on); });
    connect(&music, &MusicService::changed, this, [this] { follow(); });
    follow();
}

VolumeRow* VolumeButton::row() const {
    return popover_->presented() && popover_->card() ? popover_->card()->findChild<VolumeRow*>() : nullptr;
}

void VolumeButton::follow() {
    if (music_)
        setSymbol(music_->volume() == 0 ? QStringLiteral("speaker.slash.fill") : QStringLiteral("speaker.wave.2.fill"));
}

} // namespace vetra
