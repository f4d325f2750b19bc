#include "VetraNative/System/Views/SystemTile.h"

#include "VetraCore/Panel/TileCatalog.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/Choice.h"
#include "VetraNative/Panel/Kit/IconViews.h"
#include "VetraNative/Panel/Tiles/StatusText.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Panel/Tiles/TileScroll.h"
#include "VetraNative/System/DevicesService.h"
#include "VetraNative/System/FocusService.h"
#include "VetraNative/System/PowerService.h"
#include "VetraNative/Theme/SymbolIcons.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace vetra {

// ---- BatteryGlyph -----------------------------------------------------------------------

BatteryGlyph::BatteryGlyph(int percent, bool plugged, double width, double height, QWidget* parent)
    : QWidget(parent), percent_(percent), plugged_(plugged), w_(width), h_(height) {
    setFixedSize(sizeHint());
    set(percent, plugged);
}

void BatteryGlyph::set(int percent, bool plugged) {
    percent_ = percent;
    plugged_ = plugged;
    setAccessibleName(QStringLiteral("Battery %1%%2").arg(percent).arg(plugged ? QStringLiteral(", plugged in") : QString()));
    update();
}

QString BatteryGlyph::fillToken(int percent, bool plugged) {
    if (percent >= 100) return QStringLiteral("ink-green");
    if (percent < 0) return plugged ? QStringLiteral("ink-green") : QStringLiteral("pink");
    if (plugged || percent > 20) return QStringLiteral("ink-green");
    if (percent >= 11) return QStringLiteral("ink-amber");
    return QStringLiteral("pink");
}

double BatteryGlyph::fillFraction(int percent) {
    if (percent >= 100) return 1;
    if (percent < 0) return 0;
    return percent / 100.0;
}

double BatteryGlyph::fillWidth(int percent, double width) {
    return std::max((width - 10) * fillFraction(percent), 8.0);
}

QSize BatteryGlyph::sizeHint() const { return QSize(int(w_ + 2 + 4), int(h_)); }

void BatteryGlyph::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = tileScheme(this);
    const QRectF body(0, 0, w_, h_);
    QColor edge = TokenStyle::resolved(QStringLiteral("ink-blue"), scheme);
    edge.setAlphaF(edge.alphaF() * 0.25);
    p.setPen(Qt::NoPen);
    p.setBrush(TokenStyle::resolved(QStringLiteral("veil"), scheme));
    p.drawRoundedRect(body, 10, 10);
    p.setPen(QPen(edge, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(body.adjusted(1, 1, -1, -1), 9, 9);
    const QRectF inset = body.adjusted(5, 5, -5, -5);
    p.setPen(Qt::NoPen);
    p.setBrush(TokenStyle::resolved(fillToken(percent_, plugged_), scheme));
    p.drawRoundedRect(QRectF(inset.left(), inset.top(), fillWidth(percent_, w_), inset.height()), 6, 6);
    if (plugged_) {
        const QRectF bolt(body.center().x() - 9, body.center().y() - 9, 18, 18);
        p.setOpacity(0.18);
        SymbolIcons::paint(p, bolt.translated(0, 0.5), QStringLiteral("bolt.fill"), Qt::black);
        p.setOpacity(1);
        SymbolIcons::paint(p, bolt, QStringLiteral("bolt.fill"), TokenStyle::resolved(QStringLiteral("on-accent"), scheme));
    }
    const double nubH = h_ * 0.36;
    p.setBrush(edge);
    p.drawRoundedRect(QRectF(w_ + 2, (h_ - nubH) / 2, 4, nubH), 2, 2);
}

// ---- LevelRing -------------------------------------------------------------------------

LevelRing::LevelRing(int percent, double size, QWidget* parent) : QWidget(parent), percent_(percent), size_(size) {
    setFixedSize(sizeHint());
    setAccessibleName(QStringLiteral("%1 percent").arg(percent));
}

QString LevelRing::levelToken(int percent) {
    if (percent < 11) return QStringLiteral("pink");
    if (percent <= 20) return QStringLiteral("ink-amber");
    return QStringLiteral("ink-green");
}

QSize LevelRing::sizeHint() const { return QSize(int(size_), int(size_)); }

void LevelRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = tileScheme(this);
    const QRectF circle = QRectF(0, 0, size_, size_).adjusted(1.75, 1.75, -1.75, -1.75);
    p.setPen(QPen(TokenStyle::resolved(QStringLiteral("veil"), scheme), 3.5));
    p.drawEllipse(circle);
    QPen arc(TokenStyle::resolved(levelToken(percent_), scheme), 3.5);
    arc.setCapStyle(Qt::RoundCap);
    p.setPen(arc);
    const double span = std::clamp(percent_, 0, 100) / 100.0 * 360.0;
    p.drawArc(circle, 90 * 16, -int(span * 16));
    p.setFont(Theme::font(Theme::Face::text, 12, 700));
    p.setPen(TokenStyle::resolved(QStringLiteral("ink"), scheme));
    p.drawText(QRectF(rect()), Qt::AlignCenter, QString::number(percent_));
}

// ---- DeviceRow ---------------------------------------------------------------------------

QString DeviceRow::symbolFor(const DeviceBattery& d) {
    const QString name = d.name.toLower();
    const QString kind = d.kind.toLower();
    if (name.contains(QLatin1String("airpods")) || name.contains(QLatin1String("beats")) || d.left)
        return Devices::audioSymbol(d.name);
    if (kind.contains(QLatin1String("head"))) return Devices::audioSymbol(d.name);
    if (kind.contains(QLatin1String("keyboard"))) return QStringLiteral("keyboard.fill");
    if (kind.contains(QLatin1String("mouse"))) return QStringLiteral("computermouse.fill");
    if (kind.contains(QLatin1String("trackpad"))) return QStringLiteral("hand.point.up.left.fill");
    if (kind.contains(QLatin1String("speaker"))) return QStringLiteral("hifispeaker.fill");
    if (kind.contains(QLatin1String("game"))) return QStringLiteral("gamecontroller.fill");
    return QStringLiteral("dot.radiowaves.left.and.right");
}

DeviceRow::DeviceRow(const DeviceBattery& device, QWidget* parent) : QWidget(parent), symbol_(symbolFor(device)) {
    summary_ = device.summary();
    summary_.replace(QStringLiteral("  "), QStringLiteral(" \u00B7 "));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(32 + 12, 0, 0, 0);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(new StatusText(device.name, Theme::Face::text, 15, 600, QStringLiteral("ink"), this));
    texts->addWidget(new StatusText(summary_, Theme::Face::text, 12, 500, QStringLiteral("muted-deep"), this));
    row->addLayout(texts, 1);
    if (const auto low = device.lowest()) {
        ring_ = new LevelRing(*low, 34, this);
        row->addWidget(ring_);
    }
    setMinimumHeight(36);
    setAccessibleName(device.name + QStringLiteral(", ") + summary_);
}

void DeviceRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = tileScheme(this);
    const QRectF disc(0, (height() - 32) / 2.0, 32, 32);
    p.setPen(Qt::NoPen);
    QColor shade = Qt::black;
    shade.setAlphaF(0.08);
    p.setBrush(shade);
    p.drawEllipse(disc.translated(0, 1));
    p.setBrush(TokenStyle::resolved(QStringLiteral("raised"), scheme));
    p.drawEllipse(disc);
    SymbolIcons::paint(p, disc.adjusted(9, 9, -9, -9), symbol_, TokenStyle::resolved(QStringLiteral("ink"), scheme));
}

// ---- SystemBody ---------------------------------------------------------------------------

namespace {

// The capsule behind the do-not-disturb row.
class FocusCapsule : public QWidget {
public:
    // At least 38 high; it grows when the desktop's sentence needs a second line.
    FocusCapsule(bool focused, QWidget* parent) : QWidget(parent), focused_(focused) { setMinimumHeight(38); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeName scheme = tileScheme(this);
        p.setPen(Qt::NoPen);
        p.setBrush(TokenStyle::resolved(QStringLiteral("veil"), scheme));
        const double radius = std::min(height(), 38) / 2.0;
        p.drawRoundedRect(QRectF(rect()), radius, radius);
        SymbolIcons::paint(p, QRectF(12, (height() - 12) / 2.0, 12, 12),
                           focused_ ? QStringLiteral("moon.fill") : QStringLiteral("moon"),
                           TokenStyle::resolved(focused_ ? QStringLiteral("ink-blue") : QStringLiteral("muted-deep"), scheme));
    }

private:
    bool focused_;
};

// The plug badge of a machine on mains power.
class PlugBadge : public QWidget {
public:
    explicit PlugBadge(QWidget* parent) : QWidget(parent) { setFixedSize(44, 44); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintSymbolBadge(p, QRectF(rect()), QStringLiteral("powerplug.fill"), TileEnvironment::ink(this), tileScheme(this));
    }
};

} // namespace

SystemBody::SystemBody(PowerService& power, DevicesService& devices, FocusService& focus, QWidget* parent)
    : QWidget(parent), power_(power), devices_(devices), focus_(focus) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    connect(&power_, &PowerService::readingChanged, this, &SystemBody::rebuild);
    connect(&devices_, &DevicesService::devicesChanged, this, &SystemBody::rebuild);
    connect(&devices_, &DevicesService::loadedChanged, this, &SystemBody::rebuild);
    connect(&focus_, &FocusService::changed, this, &SystemBody::rebuild);
    rebuild();
}

QString SystemBody::heroText() const { return hero_; }
QString SystemBody::focusText() const { return focusLine_; }
QStringList SystemBody::deviceNames() const { return names_; }
bool SystemBody::showsAllow() const { return allow_; }

void SystemBody::rebuild() {
    if (content_) content_->deleteLater();
    auto* scroll = new TileScroll(14, this);
    content_ = scroll;
    column_->addWidget(scroll);

    // The hero.
    auto* hero = new QWidget(scroll);
    auto* heroRow = new QHBoxLayout(hero);
    heroRow->setContentsMargins(0, 0, 0, 0);
    const auto& reading = power_.reading();
    if (reading) {
        heroRow->setSpacing(16);
        heroRow->addWidget(new BatteryGlyph(reading->percent, reading->onAC, 76, 38, hero));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto* figure = new QHBoxLayout;
        figure->setSpacing(2);
        figure->addWidget(new BigTime(QString::number(reading->percent), BigTime::Size::big, QStringLiteral("ink"), hero, true));
        auto* sign = new StatusText(QStringLiteral("%"), Theme::Face::display, 18, 600, QStringLiteral("muted-deep"), hero);
        figure->addWidget(sign, 0, Qt::AlignBottom);
        figure->addStretch(1);
        texts->addLayout(figure);
        auto* line = new StatusText(PowerRules::sentence(*reading), Theme::Face::text, 13, 400, QStringLiteral("muted-deep"), hero);
        line->setMaxLines(2);
        texts->addWidget(line);
        heroRow->addLayout(texts, 1);
        hero_ = QString::number(reading->percent) + QStringLiteral("% ") + PowerRules::sentence(*reading);
    } else {
        heroRow->setSpacing(14);
        heroRow->addWidget(new PlugBadge(hero));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(new StatusText(QStringLiteral("On mains power"), Theme::Face::display, 18, 600, QStringLiteral("ink"), hero));
        texts->addWidget(new StatusText(QStringLiteral("This computer has no battery"), Theme::Face::text, 13, 400,
                                        QStringLiteral("muted-deep"), hero));
        heroRow->addLayout(texts, 1);
        hero_ = QStringLiteral("On mains power");
    }
    scroll->addRow(hero);

    // Do not disturb.
    const bool focused = focus_.focused().value_or(false);
    auto* capsule = new FocusCapsule(focused, scroll);
    auto* focusRow = new QHBoxLayout(capsule);
    focusRow->setContentsMargins(12 + 12 + 8, 6, 12, 6);
    focusRow->setSpacing(8);
    focusRow->addWidget(new StatusText(QStringLiteral("Do Not Disturb"), Theme::Face::text, 13, 600, QStringLiteral("ink"), capsule));
    focusLine_ = focus_.sentence();
    auto* sentence = new StatusText(focusLine_, Theme::Face::text, 13, 500, QStringLiteral("muted-deep"), capsule);
    // "Not available on this desktop" is longer than the row: it wraps rather than being cut.
    sentence->setMaxLines(2);
    focusRow->addWidget(sentence, 1);
    allow_ = focus_.status() == FocusService::Status::notDetermined;
    if (allow_) {
        auto* allow = new PindleButton(QStringLiteral("Allow"), QString(), PindleButton::Kind::primary, true,
                                       [f = &focus_] { f->ask(); }, capsule);
        focusRow->addWidget(allow);
        focusRow->setContentsMargins(12 + 12 + 8, 6, 4, 6);
    }
    scroll->addRow(capsule);

    // Devices, once the first read is in.
    names_.clear();
    devicesShown_ = devices_.loaded();
    if (devicesShown_) {
        if (devices_.devices().isEmpty())
            scroll->addRow(new StatusText(QStringLiteral("Nothing connected reports a battery"), Theme::Face::text, 13, 400,
                                          QStringLiteral("muted-deep"), scroll));
        for (const DeviceBattery& d : devices_.devices()) {
            scroll->addRow(new DeviceRow(d, scroll));
            names_ << d.name;
        }
    }
}

// ---- SystemTile ---------------------------------------------------------------------------

SystemTile::SystemTile(PowerService& power, DevicesService& devices, FocusService& focus)
    : spec_(TileCatalog::builtInSpec(QStringLiteral("mac")).value_or(TileSpec{})), power_(power), devices_(devices),
      focus_(focus) {}

std::shared_ptr<Tile> SystemTile::make(PowerService& power, DevicesService& devices, FocusService& focus) {
    return std::make_shared<SystemTile>(power, devices, focus);
}

QWidget* SystemTile::body(TileContext&) { return new SystemBody(power_, devices_, focus_); }

void SystemTile::panelOpened(TileContext&) {
    if (!devices_.loaded() || devices_.uptime() - devices_.readAt() > 300) devices_.refresh();
    focus_.read();
}

} // namespace vetra
