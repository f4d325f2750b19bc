#include "VetraNative/Notch/NotchCardPanel.h"

#include "VetraNative/Notch/NotchPanel.h"
#include "VetraNative/Platform/TopWindows.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QPointer>

namespace vetra {

NotchCardPanel::NotchCardPanel(NotchCardModel& model, NotchCardView::Actions actions)
    : QWidget(nullptr, NotchDock::flags()) {
    translucent_ = NotchDock::prepare(this);
    // The card casts no compositor's shadow: under a compositor that spares it one the window
    // keeps the card's whole frame.
    TopWindows::keepsFrame(this);
    if (!translucent_) {
        // Without a compositor the shape's stepped edge shows the window's own ground: make
        // it the card's.
        setAutoFillBackground(true);
        const auto ground = [this] {
            QPalette p = palette();
            p.setColor(QPalette::Window,
                       TokenStyle::resolved(QStringLiteral("surface"), ThemeController::shared().current()));
            setPalette(p);
        };
        ground();
        connect(&ThemeController::shared(), &ThemeController::currentChanged, this, ground);
        connect(&ThemeController::shared(), &ThemeController::styleKeyChanged, this, ground);
    }
    resize(int(NotchCards::windowWidth), int(NotchCards::windowHeight));
    view_ = new NotchCardView(model, std::move(actions), QStringLiteral("ink-violet"), this);
    view_->move(0, 0);
    view_->onOutlineChanged = [this] { reshape(); };
    reshape();
    ThemeController::shared().adopt(this);
    NotchDock::declare(this, true);
}

std::unique_ptr<NotchCardWindow> NotchCardPanel::make(NotchCardModel& model, NotchCards& cards) {
    QPointer<NotchCards> owner(&cards);
    NotchCardView::Actions actions;
    actions.next = [owner] {
        if (owner) owner->next();
    };
    actions.finish = [owner](bool openSetup) {
        if (owner) owner->finish(openSetup);
    };
    actions.choose = [owner](UpdateChoice choice) {
        if (owner) owner->chooseUpdate(choice);
    };
    return std::make_unique<NotchCardPanel>(model, std::move(actions));
}

void NotchCardPanel::reshape() {
    // The window draws the card and its caret alone; under a compositor that may shadow it, it
    // is no larger than those, so a shadow falls around the card, not around the whole frame.
    // The card's own shadow is left out: a shadowing compositor would cast its shadow around
    // the room it took, a clear band framed by a shadow.
    TopWindows::fit(this, view_, origin_, view_->outline(0));
}

void NotchCardPanel::orderFront() {
    show();
    raise();
    NotchDock::declare(this, false);
}

void NotchCardPanel::orderOut() { hide(); }

void NotchCardPanel::moveTo(const QPointF& topLeft) {
    origin_ = topLeft.toPoint();
    reshape();
}

QRect NotchCardPanel::frame() const { return QRect(origin_, view_->size()); }

} // namespace vetra
