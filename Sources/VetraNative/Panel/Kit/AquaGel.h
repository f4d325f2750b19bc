#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QPainter;

namespace vetra {

// The colours of the aqua skin's glossy gel capsules.
enum class Gel { blue, white, red, yellow, green, graphite, blueBright };

QString rawValue(Gel gel);
// Exact, case-sensitive match of the seven raw values.
std::optional<Gel> parseGel(const QString& raw);

// The four opaque colours of a gel: body top, middle and foot, and the rim.
struct GelStops {
    QColor top, mid, foot, rim;
};
GelStops gelStops(Gel gel);

namespace GelArt {

// "blue|26.0x22.0|11.0|false": kind, width x height, radius (height / 2 when absent) and
// the pressed state, numbers in their shortest form with a fractional part.
QString key(Gel gel, double width, double height, std::optional<double> radius, bool pressed);
// The gel picture, cached for the process by its key (and the pixel scale when not 1).
QImage image(Gel gel, double width, double height, std::optional<double> radius, bool pressed, double dpr = 1);
int cacheSize();
// Forgets every cached picture; a test that counts what the cache gains starts from none.
void clearCache();
// Draws a gel into `rect` with corner radius `radius`; false (nothing drawn) without an
// active painter. A pressed gel is the same gel 18 % darker with a fainter reflection.
bool draw(QPainter* painter, const QRectF& rect, Gel gel, double radius, bool pressed);

// The image a gel shape of a given height uses: height rounded (at least 4), radius (half
// the height when absent) and width max(height, 2 × radius + 4).
struct ShapeSize {
    double height, radius, width;
    bool operator==(const ShapeSize&) const = default;
};
ShapeSize shapeSize(double viewHeight, std::optional<double> radius);

} // namespace GelArt

// A gel behind a control's label, filling `rect`: one cached image per kind, height, radius
// and pressed state, stretched between fixed end caps, with a soft drop shadow.
void paintGelShape(QPainter& painter, const QRectF& rect, Gel gel, bool pressed,
                   std::optional<double> radius = std::nullopt);

// The aqua check box (or radio button) in a `size` square: white when off, blue when on
// with a check mark (or a dot).
void paintAquaCheck(QPainter& painter, const QRectF& square, bool on, bool radio);

// The three window buttons of the aqua panel: close (red), tuck (yellow) and keep open
// (green). Their symbols show only while the pointer is over the row.
class TrafficLights : public QWidget {
    Q_OBJECT
public:
    TrafficLights(bool pinned, std::function<void()> onClose, std::function<void()> onTuck,
                  std::function<void()> onPin, QWidget* parent = nullptr);
    void setPinned(bool pinned);
    bool pinned() const { return pinned_; }
    bool hover() const { return hover_; }
    QList<QAbstractButton*> buttons() const;
    QSize sizeHint() const override { return {3 * 14 + 2 * 8, 14}; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void refresh();
    bool pinned_ = false;
    bool hover_ = false;
    QAbstractButton* close_;
    QAbstractButton* tuck_;
    QAbstractButton* pin_;
};

// Where the rail's scroll thumb sits: start 0 at the leading end, 1 at the trailing end;
// length the visible share of the content.
struct ScrollThumb {
    double start = 0, length = 1;
    bool operator==(const ScrollThumb&) const = default;
};

// The aqua scroll bar under the rail, 15 points high. It only displays.
class AquaScroller : public QWidget {
    Q_OBJECT
public:
    explicit AquaScroller(QWidget* parent = nullptr);
    void setThumb(std::optional<ScrollThumb> thumb);
    std::optional<ScrollThumb> thumb() const { return thumb_; }
    // The thumb's rectangle for a bar `width` points wide, and the bar's opacity.
    static QRectF thumbRect(double width, std::optional<ScrollThumb> thumb);
    static double barOpacity(std::optional<ScrollThumb> thumb);
    static void paint(QPainter& painter, const QRectF& rect, std::optional<ScrollThumb> thumb);
    QSize sizeHint() const override { return {200, 15}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<ScrollThumb> thumb_;
};

} // namespace vetra
