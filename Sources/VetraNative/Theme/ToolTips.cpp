#include "VetraNative/Theme/ToolTips.h"

#include "VetraNative/Platform/TopWindows.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace vetra {

namespace {

constexpr double kRadius = 7;
constexpr int kPadX = 9, kPadY = 5;
constexpr int kMaxTextWidth = 320;

QFont tipFont() { return Theme::font(Theme::Face::text, 12, 400); }

QColor token(const char* name) {
    return TokenStyle::resolved(QString::fromLatin1(name), ThemeController::scheme());
}

// The tip's window: sized to its text, wrapped past a width a glance takes in, and shaped to
// its rounded outline.
class TipWindow : public QWidget {
public:
    TipWindow() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint) {
        seeThrough_ = TopWindows::prepare(this);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    void setText(const QString& text) {
        text_ = text;
        const QFontMetrics metrics(tipFont());
        const QRect bounds = metrics.boundingRect(QRect(0, 0, kMaxTextWidth, 10000), Qt::TextWordWrap, text_);
        setFixedSize(bounds.width() + 2 * kPadX + 1, bounds.height() + 2 * kPadY);
        // Without a compositor the pixels whose centres the rounded outline holds, so no
        // corner of the window's own ground is left for the screen to show; with one, every
        // pixel the outline touches.
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
        TopWindows::shape(this, TopWindows::pixelsOf(this, shape));
        update();
    }
    const QString& text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ground = token("raised");
        if (!seeThrough_) p.fillRect(rect(), ground);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
        p.fillPath(shape, ground);
        p.setPen(QPen(token("hairline"), 1));
        p.drawPath(shape);
        p.setPen(token("ink"));
        p.setFont(tipFont());
        p.drawText(rect().adjusted(kPadX, kPadY, -kPadX, -kPadY), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter,
                   text_);
    }

private:
    QString text_;
    bool seeThrough_ = false;
};

ToolTips* instance = nullptr;

} // namespace

ToolTips::ToolTips(QObject* parent) : QObject(parent) {
    hideTimer_.setSingleShot(true);
    connect(&hideTimer_, &QTimer::timeout, this, &ToolTips::hide);
}

// The tip's window has no parent to take it along: it goes with the application it served.
ToolTips::~ToolTips() {
    delete tip_;
    if (instance == this) instance = nullptr;
}

void ToolTips::install() {
    if (instance || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    instance = new ToolTips(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(instance);
    connect(&ThemeController::shared(), &ThemeController::currentChanged, instance, [] {
        if (instance && instance->tip_) instance->tip_->update();
    });
}

ToolTips* ToolTips::installed() { return instance; }

QWidget* ToolTips::shown() const { return tip_ && tip_->isVisible() ? tip_.data() : nullptr; }

QString ToolTips::text() const { return shown() ? static_cast<TipWindow*>(tip_.data())->text() : QString(); }

void ToolTips::show(const QString& text, const QPoint& globalPos, QWidget* owner) {
    if (text.isEmpty()) {
        hide();
        return;
    }
    // A window made for the desktop as it is now: a compositor may have come or gone.
    if (tip_ && TopWindows::seeThrough(tip_) != TopWindows::seeThroughNow()) {
        delete tip_;
    }
    if (!tip_) tip_ = new TipWindow;
    auto* tip = static_cast<TipWindow*>(tip_.data());
    owner_ = owner;
    tip->setText(text);
    // Below and right of the pointer, as the desktop's own tips sit, kept on its screen.
    QPoint at = globalPos + QPoint(2, 18);
    if (QScreen* screen = QGuiApplication::screenAt(globalPos)) {
        const QRect area = screen->geometry();
        if (at.x() + tip->width() > area.right()) at.setX(area.right() - tip->width());
        if (at.y() + tip->height() > area.bottom()) at.setY(globalPos.y() - tip->height() - 4);
        at.setX(std::max(at.x(), area.left()));
    }
    tip->move(at);
    tip->show();
    tip->raise();
    // Long enough to read: ten seconds, and more for a long text.
    hideTimer_.start(std::max(10000, int(text.size()) * 60));
}

void ToolTips::hide() {
    hideTimer_.stop();
    owner_ = nullptr;
    if (tip_) tip_->hide();
}

bool ToolTips::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ToolTip: {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget == tip_) return false;
        // A widget without a text of its own lets the event go on to its parent, whose
        // text the tip then shows.
        if (widget->toolTip().isEmpty()) return false;
        show(widget->toolTip(), static_cast<QHelpEvent*>(event)->globalPos(), widget);
        return true;
    }
    case QEvent::Leave:
    case QEvent::Hide:
    case QEvent::ToolTipChange:
        if (owner_ && watched == owner_) hide();
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::WindowDeactivate:
        if (shown()) hide();
        return false;
    default: return false;
    }
}

} // namespace vetra
