#include "VetraNative/Setup/SetupWindow.h"

#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Approve/ApproveSetup.h"
#include "VetraNative/Platform/TopWindows.h"
#include "VetraNative/Setup/FlowPermissions.h"
#include "VetraNative/Setup/FlowScreens.h"
#include "VetraNative/Setup/FlowState.h"
#include "VetraNative/Setup/Permissions.h"
#include "VetraNative/Setup/SetupFlow.h"
#include "VetraNative/Setup/SetupHome.h"
#include "VetraNative/Panel/Kit/SetupKit.h"
#include "VetraNative/Setup/SetupModel.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace vetra {

namespace {

// The borderless first-run window. The flow lies on a frame of the window's first size and
// the window is cut to what the flow draws: the card and the mascot perched on it. Without a
// compositor the window is that frame, opaque in the "ground" colour and shaped to the card's
// ground and the mascot's outline; with one it is see-through, the mascot standing in a window
// of its own, and it asks the compositor for no shadow of its own. Under a compositor that
// spares it one (TopWindows::keepsFrame) the window keeps the flow's whole frame and its
// contents are cut to the card; under others it is only as large as the card with the room of
// the card's own shadow, and while the card moves it is the card's box in every frame: a
// compositor that shadows a window anyway shadows all of its rectangle, so room kept beside
// the card would stand there as a dark box.
// Dragging anywhere on its background moves it: the move is handed to the window manager only
// once the held button has travelled, so a plain click (released before the manager would take
// the pointer) never leaves a move waiting for the next click.
class FirstRunWindow : public QWidget {
public:
    FirstRunWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint) {
        translucent_ = TopWindows::prepare(this);
        // The card draws its own shadow, which fades and moves with it in the very paint that
        // draws the card: a compositor's shadow of the window would fall round a window grown
        // for a taller step before the step is painted into it, and stay whole as the card fades.
        // Under a compositor that spares it a shadow it keeps the flow's whole frame, so a step
        // change reaches the compositor as one paint, never as a resize, a shape and a paint.
        TopWindows::keepsFrame(this);
    }

    // Takes the flow as its content on a frame at `frame` (global coordinates).
    void hold(SetupFlow* flow, const QRect& frame) {
        flow_ = flow;
        flow->setParent(this);
        flow->setGeometry(QRect(QPoint(), frame.size()));
        origin_ = frame.topLeft();
        // With a compositor the mascot stands in a window of its own, raised over this one
        // whenever this one comes up. No window manager frames it: a frame would stand around
        // the mascot's box, and the perch follows this window's moves at once.
        if (translucent_) {
            perch_ = new QWidget(this, Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                                           Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
            perch_->setAttribute(Qt::WA_ShowWithoutActivating);
            perch_->setAttribute(Qt::WA_TransparentForMouseEvents);
            TopWindows::prepare(perch_);
            TopWindows::castsNoShadow(perch_);
        }
        flow->setPerch(perch_);
        flow->onDrawn = [this] { refit(); };
        refit();
    }
    SetupFlow* flow() const { return flow_; }
    QRect frame() const { return flow_ ? QRect(origin_, flow_->size()) : geometry(); }

protected:
    void paintEvent(QPaintEvent*) override {
        if (translucent_) return;
        QPainter(this).fillRect(rect(), TokenStyle::resolved(QStringLiteral("ground"), ThemeController::shared().current()));
    }
    void moveEvent(QMoveEvent* e) override {
        // Dragged by the user: the frame goes with the window, and the mascot with it.
        if (flow_) {
            origin_ = pos() + flow_->pos();
            flow_->followWindow();
        }
        QWidget::moveEvent(e);
    }
    void showEvent(QShowEvent* e) override {
        QWidget::showEvent(e);
        if (flow_) flow_->followWindow();
    }
    bool event(QEvent* e) override {
        // Raised and made active by the window manager: the mascot stays over the card.
        if (e->type() == QEvent::WindowActivate && flow_) flow_->followWindow();
        return QWidget::event(e);
    }
    void hideEvent(QHideEvent* e) override {
        if (perch_) perch_->hide();
        QWidget::hideEvent(e);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) pressedAt_ = e->globalPosition().toPoint();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!pressedAt_ || !(e->buttons() & Qt::LeftButton)) {
            pressedAt_.reset();
            return;
        }
        if ((e->globalPosition().toPoint() - *pressedAt_).manhattanLength() < QApplication::startDragDistance()) return;
        pressedAt_.reset();
        if (windowHandle()) windowHandle()->startSystemMove();
    }
    void mouseReleaseEvent(QMouseEvent*) override { pressedAt_.reset(); }

private:
    QRegion drawn() const { return flow_ ? flow_->drawn(TopWindows::coverage(this), translucent_) : QRegion(); }
    void refit() {
        if (flow_) TopWindows::fit(this, flow_, origin_, drawn());
    }

    bool translucent_ = false;
    SetupFlow* flow_ = nullptr;
    QWidget* perch_ = nullptr;
    QPoint origin_;
    std::optional<QPoint> pressedAt_;
};

// The home window's ground.
class HomeWindow : public QWidget {
public:
    HomeWindow() : QWidget(nullptr, Qt::Window) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), TokenStyle::resolved(QStringLiteral("ground"), ThemeController::shared().current()));
    }
};

} // namespace

SetupWindow::SetupWindow(SetupModel& model, VetraStore* store, QObject* parent)
    : QObject(parent), model_(model), store_(store) {
    homeContent = [this](SetupNav& nav) -> QWidget* { return new SetupHome(model_, nav); };
}

SetupWindow::~SetupWindow() {
    if (window_) {
        window_->removeEventFilter(this);
        delete window_;
    }
    delete closing_;
}

void SetupWindow::present(QWidget* window) {
    if (Env::offscreen() || Env::headless()) return;
    // Raising a minimized window leaves it minimized: what asked for Setup would show nothing.
    if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

QRect SetupWindow::contentRect(Mode mode, const std::optional<QRect>& visible) {
    const QRect frame = visible.value_or(QRect(0, 0, 1440, 900));
    const int w = mode == Mode::home ? std::min(frame.width() - 40, 1040) : std::min(frame.width() - 40, 760);
    const int h = mode == Mode::home ? std::min(frame.height() - 40, 720) : std::min(frame.height() - 40, 760);
    const QPoint c = frame.center() + QPoint(frame.width() % 2 == 0 ? 1 : 0, frame.height() % 2 == 0 ? 1 : 0);
    return QRect(c.x() - w / 2, c.y() - h / 2, w, h);
}

void SetupWindow::ensureOnboarding(bool force, std::function<void()> then) {
    VetraStore& store = store_ ? *store_ : VetraStore::shared();
    ApproveSetup* approve = model_.approveSetup.data();
    if ((!force && AppSettings(store).firstRunSeen()) || !approve) {
        if (then) then();
        return;
    }
    if (window_ && mode_ == Mode::first) {
        present(window_);
        return;
    }
    if (window_ && mode_ == Mode::home) window_->close();
    FlowState::Deps deps = FlowState::systemDeps(model_);
    deps.store = &store;
    auto* flow = new FlowState(AppSettings(store).onboardingStep(), ThemeController::shared().current(), deps);
    QPointer<SetupWindow> self(this);
    flow->handoff = [self] {
        if (self) emit self->handedOff();
    };
    flow->done = [self] {
        if (self) self->complete();
    };
    settle_ = std::move(then);
    auto* view = new SetupFlow(*flow, model_, *approve);
    flow->setParent(view);
    flow_ = flow;
    open(Mode::first, view);
    QPointer<FlowState> guard(flow);
    QTimer::singleShot(0, flow, [guard] {
        if (guard) guard->arrive();
    });
}

void SetupWindow::complete() {
    VetraStore& store = store_ ? *store_ : VetraStore::shared();
    AppSettings(store).setFirstRunSeen(true);
    AppSettings(store).setOnboardingStep(std::nullopt);
    auto settle = std::move(settle_);
    settle_ = nullptr;
    if (window_) window_->close();
    if (settle) settle();
}

void SetupWindow::openHome(const QString& focus) {
    if (window_) {
        present(window_);
        if (mode_ == Mode::home && !focus.isEmpty()) nav_.focus(focus);
        return;
    }
    if (nav_.openRow()) nav_.setOpenRow(std::nullopt);
    open(Mode::home, homeContent ? homeContent(nav_) : new SetupHome(model_, nav_));
    if (!focus.isEmpty()) {
        QPointer<SetupWindow> self(this);
        QTimer::singleShot(focusDelayMs, this, [self, focus] {
            if (self) self->nav_.focus(focus);
        });
    }
}

void SetupWindow::remakeWindow() {
    auto* old = mode_ == Mode::first ? static_cast<FirstRunWindow*>(window_.data()) : nullptr;
    if (!old || !old->flow() || TopWindows::seeThrough(old) == TopWindows::seeThroughNow()) return;
    // The flow goes on where it was, in a window made for the desktop as it is now.
    auto* window = new FirstRunWindow();
    window->setWindowTitle(old->windowTitle());
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->hold(old->flow(), old->frame());
    old->removeEventFilter(this);
    old->hide();
    old->deleteLater();
    window->installEventFilter(this);
    ThemeController::shared().adopt(window);
    window_ = window;
    if (Env::offscreen() || Env::headless()) return;
    window->show();
    window->raise();
    window->activateWindow();
}

void SetupWindow::open(Mode mode, QWidget* content) {
    model_.start();
    QScreen* screen = QGuiApplication::primaryScreen();
    const std::optional<QRect> visible = screen ? std::optional<QRect>(screen->availableGeometry()) : std::nullopt;
    const QRect rect = contentRect(mode, visible);
    QWidget* window = mode == Mode::first ? static_cast<QWidget*>(new FirstRunWindow()) : new HomeWindow();
    window->setWindowTitle(QStringLiteral("Pindle Setup"));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    if (mode == Mode::home) window->setMinimumSize(std::min(900, rect.width()), std::min(600, rect.height()));
    if (mode == Mode::first) {
        static_cast<FirstRunWindow*>(window)->hold(static_cast<SetupFlow*>(content), rect);
    } else {
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
        window->setGeometry(rect);
    }
    window->installEventFilter(this);
    ThemeController::shared().adopt(window);
    window_ = window;
    mode_ = mode;
    if (Env::offscreen() || Env::headless()) return;
    window->show();
    window->raise();
    window->activateWindow();
}

bool SetupWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        if (event->type() == QEvent::WindowActivate) becameActive();
        if (event->type() == QEvent::Close) windowClosed();
    }
    return QObject::eventFilter(watched, event);
}

void SetupWindow::becameActive() {
    QPointer<SetupModel> m(&model_);
    [](QPointer<SetupModel> model) -> QCoro::Task<> {
        if (model) co_await model->refreshFacts();
    }(m);
}

void SetupWindow::windowClosed() {
    QWidget* closing = window_;
    window_ = nullptr;
    mode_.reset();
    if (closing) {
        closing->removeEventFilter(this);
        closing->hide();
        closing->deleteLater();
        // Its content reads the model, which may go with this window before the deferred
        // delete runs: the window goes with this at the latest.
        closing_ = closing;
    }
    auto settle = std::move(settle_);
    settle_ = nullptr;
    if (settle) settle();
}

} // namespace vetra
