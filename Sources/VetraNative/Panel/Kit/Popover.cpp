#include "VetraNative/Panel/Kit/Popover.h"

#include "VetraNative/Panel/Kit/KitTween.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/Kit/SkinLooks.h"
#include "VetraNative/Platform/TopWindows.h"
#include "VetraNative/Theme/ThemeController.h"


#include <algorithm>
#include <QApplication>
#include <climits>
#include <QGraphicsEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vetra {

QPointF PopoverPlacement::origin(PopoverEdge edge, const QRectF& r, const QSizeF& card, const QSizeF& area) {
    const double w = card.width(), h = card.height();
    double x = 0, y = 0;
    switch (edge) {
    case PopoverEdge::top:
        x = r.center().x() - w / 2;
        y = r.top() - gap - h;
        break;
    case PopoverEdge::bottom:
        x = r.center().x() - w / 2;
        y = r.bottom() + gap;
        break;
    case PopoverEdge::leading:
        x = r.left() - gap - w;
        y = r.center().y() - h / 2;
        break;
    case PopoverEdge::trailing:
        x = r.right() + gap;
        y = r.center().y() - h / 2;
        break;
    }
    x = std::min(std::max(x, margin), std::max(area.width() - w - margin, margin));
    y = std::min(std::max(y, margin), std::max(area.height() - h - margin, margin));
    return {x, y};
}

PanelPopovers& PanelPopovers::shared() {
    static PanelPopovers* registry = new PanelPopovers;
    return *registry;
}

bool PanelPopovers::holdPanel() { return !shared().open().isEmpty() || QApplication::activePopupWidget(); }

bool PanelPopovers::dismissAll() {
    if (open_.isEmpty()) return false;
    open_.clear();
    emit closeTokenChanged(++closeToken_);
    return true;
}

void PanelPopovers::opened(const QUuid& id) {
    if (!open_.isEmpty() && !open_.contains(id)) emit closeTokenChanged(++closeToken_);
    open_ = {id};
}

// Draws the card's content scaled about the card's centre while it grows in.
class CardScale : public QGraphicsEffect {
public:
    CardScale(PopoverCard* card, QWidget* content) : QGraphicsEffect(content), card_(card), content_(content) {}

protected:
    void draw(QPainter* painter) override {
        const double scale = card_->scale();
        if (scale == 1) {
            drawSource(painter);
            return;
        }
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset);
        const QPointF centre = content_->mapFrom(card_, QRectF(card_->rect()).center());
        painter->save();
        painter->translate(centre);
        painter->scale(scale, scale);
        painter->translate(-centre);
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    PopoverCard* card_;
    QWidget* content_;
};

PopoverCard::PopoverCard(QWidget* content)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint), content_(content) {
    TopWindows::prepare(this);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(content_);
    presence_ = new KitTween(this, 1);
    presence_->onFrame = [this] { setWindowOpacity(std::clamp(presence_->value(), 0.0, 1.0)); };
    grow_ = new KitTween(this, 1);
    scaler_ = new CardScale(this, content_);
    content_->setGraphicsEffect(scaler_);
    grow_->onFrame = [this] { scaler_->update(); };
}

void PopoverCard::appear() {
    presence_->set(0);
    presence_->animate(1, kitMotion(Motion::snappy()));
    setWindowOpacity(std::clamp(presence_->value(), 0.0, 1.0));
    // Reduced motion keeps the fade but not the growth; a skin that keeps still cuts both.
    grow_->set(ThemeController::shared().reduceMotion() ? 1 : 0.9);
    grow_->animate(1, kitMotion(Motion::snappy()));
    scaler_->update();
}

double PopoverCard::shown() const { return presence_->value(); }

double PopoverCard::scale() const { return grow_->value(); }

void PopoverCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = ThemeController::shared().current();
    const QPointF centre = QRectF(rect()).center();
    p.translate(centre);
    p.scale(scale(), scale());
    p.translate(-centre);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    p.fillPath(shape, TokenStyle::resolved(QStringLiteral("surface"), scheme));
    SkinLooks::paintOutline(p, shape, scheme);
}

void PopoverCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The card keeps to its rounded shape: without a compositor its clear corners would show
    // black, and with one a shadow would be cast by them.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 16, 16);
    TopWindows::shape(this, TopWindows::pixelsOf(this, shape));
}

void PopoverCard::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PopoverCard::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    emit dismissed();
}

PindlePopover::PindlePopover(QWidget* anchor, PopoverEdge edge, std::function<QWidget*()> card, PanelPopovers& registry)
    : QObject(anchor), anchor_(anchor), edge_(edge), makeCard_(std::move(card)), registry_(registry) {
    connect(&registry_, &PanelPopovers::closeTokenChanged, this, [this](int token) {
        if (presented_ && token > openedAt_) setPresented(false);
    });
}

PindlePopover::~PindlePopover() {
    registry_.closed(id_);
    if (card_) card_->deleteLater();
}

void PindlePopover::setPresented(bool on) {
    if (on == presented_) return;
    presented_ = on;
    if (on) {
        openedAt_ = INT_MAX; // the rise this opening causes is not for this popover
        registry_.opened(id_);
        openedAt_ = registry_.closeToken();
        if (makeCard_ && anchor_) {
            card_ = new PopoverCard(makeCard_());
            TileEnvironment::setInk(card_, TileEnvironment::ink(anchor_));
            connect(card_, &PopoverCard::dismissed, this, [this] { setPresented(false); });
            card_->adjustSize();
            place();
            card_->appear();
            card_->show();
        }
    } else {
        registry_.closed(id_);
        if (card_) {
            auto* c = card_.data();
            card_ = nullptr;
            c->disconnect(this);
            c->close();
        }
    }
    emit presentedChanged(on);
}

void PindlePopover::place() {
    QWidget* window = anchor_->window();
    const QRect area = window->geometry();
    const QRectF anchor(anchor_->mapTo(window, QPoint(0, 0)), QSizeF(anchor_->size()));
    const QPointF at = PopoverPlacement::origin(edge_, anchor, QSizeF(card_->size()), QSizeF(area.size()));
    card_->move(area.topLeft() + at.toPoint());
}

} // namespace vetra
