#include "VetraNative/Notch/NotchCardPanel.h"

#include "VetraNative/Platform/X11Connection.h"
#include "VetraNative/Shell/Updater.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QGuiApplication>
#include <QPointer>

namespace vetra {

namespace {

const QList<QByteArray> kStates = {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR",
                                   "_NET_WM_STATE_SKIP_PAGER"};

bool onX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// Room kept around the card for its shadow where a compositor blends it.
constexpr double kShadowRoom = 24;

} // namespace

NotchCardPanel::NotchCardPanel(NotchCardModel& model, NotchCardView::Actions actions)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    const std::shared_ptr<X11Connection> x = onX11() ? X11Connection::shared() : nullptr;
    translucent_ = x && x->compositing();
    setAttribute(Qt::WA_TranslucentBackground, translucent_);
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
    setFixedSize(int(NotchCards::windowWidth), int(NotchCards::windowHeight));
    view_ = new NotchCardView(model, std::move(actions), QStringLiteral("ink-violet"), this);
    view_->move(0, 0);
    view_->onOutlineChanged = [this] { reshape(); };
    reshape();
    ThemeController::shared().adopt(this);
    if (x && x->available()) {
        const auto window = xcb_window_t(winId());
        x->setWindowType(window, "_NET_WM_WINDOW_TYPE_DOCK");
        x->addWindowStates(window, kStates);
    }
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
    actions.choose = [](UpdateChoice choice) { Updater::shared().setChoice(choice); };
    return std::make_unique<NotchCardPanel>(model, std::move(actions));
}

void NotchCardPanel::reshape() {
    QRegion region = view_->outline(translucent_ ? kShadowRoom : 0);
    // An empty mask would show the whole window: keep one transparent pixel instead.
    if (region.isEmpty()) region = QRegion(0, 0, 1, 1);
    setMask(region);
}

void NotchCardPanel::orderFront() {
    show();
    raise();
    if (onX11()) {
        const auto x = X11Connection::shared();
        if (x->available()) x->addWindowStates(xcb_window_t(winId()), kStates);
    }
}

void NotchCardPanel::orderOut() { hide(); }

void NotchCardPanel::moveTo(const QPointF& topLeft) { move(topLeft.toPoint()); }

} // namespace vetra
