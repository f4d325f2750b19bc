#include "VetraNative/Panel/Kit/Popover.h"

#include "VetraNative/Panel/Kit/KitTween.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/Kit/SkinLooks.h"
#include "VetraNative/Theme/ThemeController.h"

#include "VetraCore/Support/Env.h"

#include <algorithm>
#include <QApplication>
#include <climits>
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

void PanelPopovers::takeKeyboard() {
    if (Env::offscreen()) return;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || !window->property(notchPanelProperty).toBool()) continue;
        window->activateWindow();
        return;
    }
}

PopoverCard::PopoverCard(QWidget* content) : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint), content_(content) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(content_);
    presence_ = new KitTween(this, 1);
    presence_->onFrame = [this] { setWindowOpacity(std::clamp(presence_->value(), 0.0, 1.0)); };
}

void PopoverCard::appear() {
    presence_->set(0);
    presence_->animate(1, kitMotion(Motion::snappy()));
    setWindowOpacity(std::clamp(presence_->value(), 0.0, 1.0));
}

double PopoverCard::shown() const { return presence_->value(); }

void PopoverCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = ThemeController::shared().current();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    p.fillPath(shape, TokenStyle::resolved(QStringLiteral("surface"), scheme));
    SkinLooks::paintOutline(p, shape, scheme);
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
