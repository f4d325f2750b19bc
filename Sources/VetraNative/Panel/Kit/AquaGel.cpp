#include "VetraNative/Panel/Kit/AquaGel.h"

#include "VetraCore/Support/EnumQText.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/Kit/SkinLooks.h"
#include "VetraNative/Theme/SymbolIcons.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace vetra {

namespace {

QColor hex(const char* text) { return QColor(QString::fromLatin1(text)); }

// "22.0", "10.5", "0.1": the shortest text that reads back, always with a fraction.
QString shortest(double v) {
    QString s = QString::number(v, 'g', QLocale::FloatingPointShortest);
    if (!s.contains(u'.') && !s.contains(u'e') && !s.contains(u'n')) s += QStringLiteral(".0");
    return s;
}

QColor darker(const QColor& c, double t, double alpha = 1) {
    return QColor::fromRgbF(float(c.redF() * t), float(c.greenF() * t), float(c.blueF() * t), float(alpha));
}

QHash<QString, QImage>& gelCache() {
    static QHash<QString, QImage> cache;
    return cache;
}

// Draws `img` (whose height matches the target) into `target`, holding `cap` points at
// each end and stretching only the middle.
void drawCapped(QPainter& painter, const QImage& img, const QRectF& target, double cap) {
    const double dpr = img.devicePixelRatio();
    const double iw = img.width() / dpr;
    const double ih = img.height() / dpr;
    cap = std::min({cap, iw / 2, target.width() / 2});
    auto src = [&](double x, double w) { return QRectF(x * dpr, 0, w * dpr, ih * dpr); };
    painter.drawImage(QRectF(target.left(), target.top(), cap, target.height()), img, src(0, cap));
    painter.drawImage(QRectF(target.left() + cap, target.top(), target.width() - 2 * cap, target.height()), img,
                      src(cap, iw - 2 * cap));
    painter.drawImage(QRectF(target.right() - cap, target.top(), cap, target.height()), img, src(iw - cap, cap));
}

QImage shadowOf(const QImage& img) {
    QImage s = img;
    QPainter p(&s);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRectF(0, 0, s.width(), s.height()), QColor(0, 0, 0, int(std::lround(0.28 * 255))));
    return s;
}

// A control-kit button face of the traffic lights: a gel with a symbol that shows on hover.
class LightButton : public QAbstractButton {
public:
    LightButton(Gel gel, QWidget* parent) : QAbstractButton(parent), gel_(gel) {
        setFixedSize(14, 14);
        setCursor(Qt::PointingHandCursor);
        press_ = new PressStyle(this);
    }
    void setSymbol(const QString& symbol) {
        symbol_ = symbol;
        update();
    }
    const QString& symbol() const { return symbol_; }
    void setSymbolShown(bool shown) {
        shown_ = shown;
        update();
    }
    bool symbolShown() const { return shown_; }

protected:
    bool hitButton(const QPoint& pos) const override {
        const QPointF d = QPointF(pos) - QRectF(rect()).center();
        return std::hypot(d.x(), d.y()) <= 7.0;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        press_->apply(p, rect());
        paintGelShape(p, rect(), gel_, false);
        if (shown_) {
            const QRectF box(QRectF(rect()).center() - QPointF(3.75, 3.75), QSizeF(7.5, 7.5));
            SymbolIcons::paint(p, box, symbol_, QColor(0, 0, 0, int(std::lround(0.55 * 255))));
        }
    }

private:
    Gel gel_;
    QString symbol_;
    bool shown_ = false;
    PressStyle* press_;
};

} // namespace

namespace {
constexpr EnumRow<Gel> kGels[] = {{Gel::blue, "blue"},
                                  {Gel::white, "white"},
                                  {Gel::red, "red"},
                                  {Gel::yellow, "yellow"},
                                  {Gel::green, "green"},
                                  {Gel::graphite, "graphite"},
                                  {Gel::blueBright, "blueBright"}};
} // namespace

QString rawValue(Gel gel) { return rawText(kGels, gel); }
std::optional<Gel> parseGel(const QString& raw) { return parseText(kGels, raw); }

GelStops gelStops(Gel gel) {
    switch (gel) {
    case Gel::blue: return {hex("#0B4CB5"), hex("#3C8BEE"), hex("#A9DBFF"), hex("#1A468F")};
    case Gel::white: return {hex("#BDBDBD"), hex("#EDEDED"), hex("#FFFFFF"), hex("#7C7C7C")};
    case Gel::red: return {hex("#A61B0D"), hex("#E2402E"), hex("#FFB0A1"), hex("#7D1409")};
    case Gel::yellow: return {hex("#A86A00"), hex("#E8A700"), hex("#FFEB9C"), hex("#7E5200")};
    case Gel::green: return {hex("#1C6E0E"), hex("#3BAE25"), hex("#BFF7AF"), hex("#15540A")};
    case Gel::graphite: return {hex("#6F7379"), hex("#A8ADB4"), hex("#E2E5EA"), hex("#50545A")};
    case Gel::blueBright: return {hex("#2F72DB"), hex("#68AAFA"), hex("#D3EEFF"), hex("#2457A8")};
    }
    return gelStops(Gel::blue);
}

namespace GelArt {

QString key(Gel gel, double width, double height, std::optional<double> radius, bool pressed) {
    return rawValue(gel) + QLatin1Char('|') + shortest(width) + QLatin1Char('x') + shortest(height) +
           QLatin1Char('|') + shortest(radius.value_or(height / 2)) + QLatin1Char('|') +
           (pressed ? QStringLiteral("true") : QStringLiteral("false"));
}

bool draw(QPainter* painter, const QRectF& R, Gel gel, double r, bool pressed) {
    if (!painter || !painter->isActive()) return false;
    QPainter& p = *painter;
    const double t = pressed ? 0.82 : 1.0;
    const GelStops stops = gelStops(gel);
    const double W = R.width(), H = R.height();
    p.setRenderHint(QPainter::Antialiasing);

    QPainterPath body;
    body.setFillRule(Qt::WindingFill);
    body.addRoundedRect(R.adjusted(0.5, 0.5, -0.5, -0.5), r - 0.5, r - 0.5);
    p.save();
    p.setClipPath(body);

    QLinearGradient fill(R.topLeft(), R.bottomLeft());
    fill.setColorAt(0, darker(stops.top, t));
    fill.setColorAt(0.42, darker(stops.mid, t));
    fill.setColorAt(0.55, darker(stops.mid, t));
    fill.setColorAt(1, darker(stops.foot, t));
    p.fillRect(R, fill);

    // Foot glow: an ellipse as wide as the gel, rising from the bottom edge.
    p.save();
    p.translate(R.center().x(), R.bottom());
    p.scale(std::max(W / H, 1.0), 1);
    QRadialGradient glow(QPointF(0, 0), 0.62 * H);
    glow.setColorAt(0, darker(stops.foot, t, 0.9));
    glow.setColorAt(1, darker(stops.foot, t, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(QPointF(0, 0), 0.62 * H, 0.62 * H);
    p.restore();

    // Reflection across the upper half.
    const double i = std::max(H * 0.09, 1.5);
    const QRectF shine(R.left() + r * 0.25 + i, R.top() + 1.2, W - 2 * (r * 0.25 + i), H * 0.46);
    if (shine.width() > 0 && shine.height() > 0) {
        QPainterPath shinePath;
        shinePath.addRoundedRect(shine, std::min(r, shine.height() / 2), shine.height() / 2);
        p.setClipPath(shinePath, Qt::IntersectClip);
        QLinearGradient white(shine.topLeft(), shine.bottomLeft());
        white.setColorAt(0, QColor::fromRgbF(1, 1, 1, pressed ? 0.6f : 0.95f));
        white.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0.12f));
        p.fillRect(shine, white);
    }
    p.restore();

    p.setPen(QPen(darker(stops.rim, t), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(body);
    return true;
}

QImage image(Gel gel, double width, double height, std::optional<double> radius, bool pressed, double dpr) {
    const double r = radius.value_or(height / 2);
    QString k = key(gel, width, height, radius, pressed);
    if (dpr != 1) k += QStringLiteral("@") + shortest(dpr);
    auto& cache = gelCache();
    if (auto it = cache.constFind(k); it != cache.constEnd()) return *it;
    QImage img(std::max(1, int(std::ceil(width * dpr))), std::max(1, int(std::ceil(height * dpr))),
               QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        draw(&p, QRectF(0, 0, width, height), gel, r, pressed);
    }
    cache.insert(k, img);
    return img;
}

int cacheSize() { return int(gelCache().size()); }

void clearCache() { gelCache().clear(); }

ShapeSize shapeSize(double viewHeight, std::optional<double> radius) {
    const double H = std::max(double(std::lround(viewHeight)), 4.0);
    const double r = radius.value_or(H / 2);
    return {H, r, std::max(H, 2 * r + 4)};
}

} // namespace GelArt

void paintGelShape(QPainter& painter, const QRectF& rect, Gel gel, bool pressed, std::optional<double> radius) {
    if (rect.isEmpty()) return;
    const auto size = GelArt::shapeSize(rect.height(), radius);
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QImage img = GelArt::image(gel, size.width, size.height, size.radius, pressed, dpr);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    drawCapped(painter, shadowOf(img), rect.translated(0, 1), size.radius);
    drawCapped(painter, img, rect, size.radius);
    painter.restore();
}

void paintAquaCheck(QPainter& painter, const QRectF& square, bool on, bool radio) {
    const double size = std::min(square.width(), square.height());
    const QRectF box(square.center() - QPointF(size / 2, size / 2), QSizeF(size, size));
    paintGelShape(painter, box, on ? Gel::blue : Gel::white, false, radio ? size / 2 : 3.5);
    if (!on) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (radio) {
        const double d = 0.36 * size;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, int(std::lround(0.78 * 255))));
        painter.drawEllipse(box.center(), d / 2, d / 2);
    } else {
        const double s = 0.62 * size;
        const QRectF mark(box.center() - QPointF(s / 2, s / 2 + 0.5), QSizeF(s, s));
        SymbolIcons::paint(painter, mark, QStringLiteral("checkmark"), QColor(0, 0, 0, int(std::lround(0.82 * 255))));
    }
    painter.restore();
}

TrafficLights::TrafficLights(bool pinned, std::function<void()> onClose, std::function<void()> onTuck,
                             std::function<void()> onPin, QWidget* parent)
    : QWidget(parent), pinned_(pinned) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto make = [&](Gel gel, std::function<void()> action) {
        auto* b = new LightButton(gel, this);
        connect(b, &QAbstractButton::clicked, this, [action] {
            if (action) action();
        });
        row->addWidget(b, 0, Qt::AlignVCenter);
        return b;
    };
    close_ = make(Gel::red, std::move(onClose));
    tuck_ = make(Gel::yellow, std::move(onTuck));
    pin_ = make(Gel::green, std::move(onPin));
    static_cast<LightButton*>(close_)->setSymbol(QStringLiteral("xmark"));
    close_->setToolTip(QStringLiteral("Close"));
    close_->setAccessibleName(QStringLiteral("Close"));
    static_cast<LightButton*>(tuck_)->setSymbol(QStringLiteral("minus"));
    tuck_->setToolTip(QStringLiteral("Tuck into the pill"));
    tuck_->setAccessibleName(QStringLiteral("Tuck into the pill"));
    refresh();
}

QList<QAbstractButton*> TrafficLights::buttons() const { return {close_, tuck_, pin_}; }

void TrafficLights::setPinned(bool pinned) {
    pinned_ = pinned;
    refresh();
}

void TrafficLights::refresh() {
    auto* pin = static_cast<LightButton*>(pin_);
    pin->setSymbol(pinned_ ? QStringLiteral("pin.slash") : QStringLiteral("pin"));
    const QString text = pinned_ ? QStringLiteral("Stop keeping open") : QStringLiteral("Keep open");
    pin->setToolTip(text);
    pin->setAccessibleName(text);
    for (auto* b : buttons()) static_cast<LightButton*>(b)->setSymbolShown(hover_);
}

void TrafficLights::enterEvent(QEnterEvent* event) {
    hover_ = true;
    refresh();
    QWidget::enterEvent(event);
}

void TrafficLights::leaveEvent(QEvent* event) {
    hover_ = false;
    refresh();
    QWidget::leaveEvent(event);
}

AquaScroller::AquaScroller(QWidget* parent) : QWidget(parent) {
    setFixedHeight(15);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AquaScroller::setThumb(std::optional<ScrollThumb> thumb) {
    if (thumb == thumb_) return;
    thumb_ = thumb;
    update();
}

QRectF AquaScroller::thumbRect(double width, std::optional<ScrollThumb> thumb) {
    const ScrollThumb t = thumb.value_or(ScrollThumb{});
    const double w = std::max(width * t.length, 30.0);
    return {(width - w) * t.start, 0, w, 15};
}

double AquaScroller::barOpacity(std::optional<ScrollThumb> thumb) {
    return thumb.value_or(ScrollThumb{}).length < 0.999 ? 1.0 : 0.5;
}

void AquaScroller::paint(QPainter& p, const QRectF& rect, std::optional<ScrollThumb> thumb) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(p.opacity() * barOpacity(thumb));
    const QRectF bar(rect.left(), rect.top(), rect.width(), 15);
    QLinearGradient track(bar.topLeft(), bar.bottomLeft());
    track.setColorAt(0, QColor::fromRgbF(0.78f, 0.78f, 0.78f));
    track.setColorAt(0.5, QColor::fromRgbF(0.95f, 0.95f, 0.95f));
    track.setColorAt(1, QColor::fromRgbF(1, 1, 1));
    p.fillPath(SkinLooks::capsule(bar), track);
    p.setPen(QPen(QColor::fromRgbF(0.5f, 0.5f, 0.5f), 1));
    p.drawPath(SkinLooks::capsule(bar.adjusted(0.5, 0.5, -0.5, -0.5)));
    const QRectF t = thumbRect(bar.width(), thumb).translated(bar.topLeft());
    paintGelShape(p, t, Gel::blue, false);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(0.05f, 0.2f, 0.45f, 0.5f));
    for (int k = -1; k <= 1; ++k)
        p.drawRect(QRectF(t.center().x() + k * 3 - 0.5, t.center().y() - 3, 1, 6));
    p.restore();
}

void AquaScroller::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, rect(), thumb_);
}

} // namespace vetra
