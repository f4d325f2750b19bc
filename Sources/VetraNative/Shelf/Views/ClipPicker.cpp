#include "VetraNative/Shelf/Views/ClipPicker.h"

#include "VetraCore/Notch/NotchLayout.h"
#include "VetraCore/Panel/Ago.h"
#include "VetraCore/Shelf/PinnedSites.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Panel/Kit/KitTween.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Shelf/ClipPaint.h"
#include "VetraNative/Shelf/ShelfHub.h"
#include "VetraNative/Platform/TopWindows.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <cmath>
#include <algorithm>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>

namespace vetra {

namespace {
// The card is 560 wide and as tall as its rows; it hangs 12 below where its frame of 600 once
// began, 4 up into the top panel.
constexpr double kCardW = 560, kCardTop = 8, kSearchH = 60, kRowH = 50, kFootH = 40, kEmptyH = 300;

bool pickerLineBreak(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}
} // namespace

namespace {

// One thing the card shows, to assistive technology: the search line, a row of the history
// (a button that picks it, as a click does), the sentence of an empty card or its "Turn on".
// It asks the picker each time, so it says what is shown; once its thing is gone it is no
// longer valid.
struct PickerItem {
    enum class Kind { search, row, words, turnOn };
    Kind kind = Kind::search;
    QString entryId; // a row's entry
    bool operator==(const PickerItem&) const = default;
};

QList<PickerItem> pickerItems(const ClipPicker& picker) {
    QList<PickerItem> out{{PickerItem::Kind::search, {}}};
    if (!picker.emptyText().isEmpty()) {
        out.append({PickerItem::Kind::words, {}});
        if (!picker.hub().clipboard().enabled()) out.append({PickerItem::Kind::turnOn, {}});
        return out;
    }
    for (const ClipEntry& e : picker.model().window())
        out.append({PickerItem::Kind::row, e.id});
    return out;
}

class PickerItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    PickerItemAccessible(ClipPicker* picker, PickerItem item) : picker_(picker), item_(std::move(item)) {}

    bool isValid() const override { return picker_ && pickerItems(*picker_).contains(item_); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return picker_ ? picker_->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return picker_ ? QAccessible::queryAccessibleInterface(picker_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        using K = PickerItem::Kind;
        switch (item_.kind) {
        case K::search:
            if (t == QAccessible::Name) return QStringLiteral("Search what you copied");
            if (t == QAccessible::Value) return picker_->model().query;
            return {};
        case K::words: return t == QAccessible::Name ? picker_->emptyText() : QString();
        case K::turnOn: return t == QAccessible::Name ? QStringLiteral("Turn on") : QString();
        case K::row: break;
        }
        const auto e = entry();
        if (!e) return {};
        if (t == QAccessible::Name) return e->label();
        if (t != QAccessible::Description) return {};
        // The row's second line and its age, as the card paints them.
        QString words = ClipKinds::word(ClipKinds::of(*e));
        if (const auto app = picker_->hub().app(e->app); app && !app->name.isEmpty())
            words += QStringLiteral(" · from ") + app->name;
        return words + QStringLiteral(" · ") + Ago::text(e->at, double(QDateTime::currentMSecsSinceEpoch()));
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        const QRectF card = picker_->cardRect();
        QRectF r = card;
        switch (item_.kind) {
        case PickerItem::Kind::search: r.setHeight(kSearchH); break;
        case PickerItem::Kind::words:
        case PickerItem::Kind::turnOn: r = QRectF(card.left(), card.top() + kSearchH + 1, card.width(), kEmptyH); break;
        case PickerItem::Kind::row: r = picker_->rowRect(rowIndex()); break;
        }
        const QRect at = r.toAlignedRect();
        return QRect(picker_->mapToGlobal(at.topLeft()), at.size());
    }
    QAccessible::Role role() const override {
        switch (item_.kind) {
        case PickerItem::Kind::search: return QAccessible::EditableText;
        case PickerItem::Kind::words: return QAccessible::StaticText;
        case PickerItem::Kind::turnOn:
        case PickerItem::Kind::row: return QAccessible::Button;
        }
        return QAccessible::NoRole;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        if (item_.kind == PickerItem::Kind::search) s.focused = picker_->hasFocus();
        if (item_.kind == PickerItem::Kind::row) {
            s.selectable = true;
            const auto current = picker_->model().current();
            s.selected = current && current->id == item_.entryId;
        }
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }
    QStringList actionNames() const override {
        if (!isValid() || role() != QAccessible::Button) return {};
        return {pressAction()};
    }
    void doAction(const QString& name) override {
        if (name != pressAction() || !isValid()) return;
        if (item_.kind == PickerItem::Kind::turnOn) return picker_->turnOn();
        if (const auto e = entry()) picker_->pick(*e);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    ClipPicker* picker() const { return picker_; }
    const PickerItem& item() const { return item_; }

private:
    int rowIndex() const {
        const QList<ClipEntry> window = picker_->model().window();
        for (int i = 0; i < window.size(); ++i)
            if (window[i].id == item_.entryId) return i;
        return -1;
    }
    std::optional<ClipEntry> entry() const {
        for (const ClipEntry& e : picker_->model().window())
            if (e.id == item_.entryId) return e;
        return std::nullopt;
    }

    QPointer<ClipPicker> picker_;
    PickerItem item_;
};

// The picker to assistive technology: a dialog named as its window, holding what the card shows.
class ClipPickerAccessible : public QAccessibleWidget {
public:
    explicit ClipPickerAccessible(ClipPicker* picker) : QAccessibleWidget(picker, QAccessible::Dialog) {}
    ~ClipPickerAccessible() override {
        for (const QAccessible::Id id : std::as_const(ids_)) QAccessible::deleteAccessibleInterface(id);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return picker()->windowTitle();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return int(pickerItems(*picker()).size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<PickerItem> now = pickerItems(*picker());
        if (index < 0 || index >= now.size()) return nullptr;
        const QString key = keyOf(now[index]);
        if (const auto it = ids_.constFind(key); it != ids_.constEnd())
            if (QAccessibleInterface* known = QAccessible::accessibleInterface(*it)) return known;
        prune(now);
        auto* made = new PickerItemAccessible(picker(), now[index]);
        ids_.insert(key, QAccessible::registerAccessibleInterface(made));
        return made;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* item = dynamic_cast<const PickerItemAccessible*>(child);
        if (!item || item->picker() != picker()) return -1;
        return int(pickerItems(*picker()).indexOf(item->item()));
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface* c = child(i); c && c->rect().contains(x, y) && c->role() != QAccessible::EditableText)
                return c;
        return nullptr;
    }

private:
    ClipPicker* picker() const { return static_cast<ClipPicker*>(widget()); }
    static QString keyOf(const PickerItem& item) { return QString::number(int(item.kind)) + u':' + item.entryId; }
    // What the card no longer shows (an entry gone from the history, a state left) takes its
    // interface with it, so a long session read aloud does not gather them.
    void prune(const QList<PickerItem>& now) const {
        QSet<QString> shown;
        for (const PickerItem& item : now) shown.insert(keyOf(item));
        for (auto it = ids_.begin(); it != ids_.end();) {
            if (shown.contains(it.key())) {
                ++it;
                continue;
            }
            QAccessible::deleteAccessibleInterface(*it);
            it = ids_.erase(it);
        }
    }
    mutable QHash<QString, QAccessible::Id> ids_;
};

QAccessibleInterface* clipPickerAccessible(const QString& className, QObject* object) {
    if (className != QLatin1String("vetra::ClipPicker") || !object || !object->isWidgetType()) return nullptr;
    return new ClipPickerAccessible(static_cast<ClipPicker*>(object));
}

} // namespace

ClipPicker::ClipPicker(ShelfHub& hub, bool offscreen, std::function<QScreen*()> screenOf, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), hub_(hub),
      model_(hub.clips(), [&hub](const std::optional<QString>& app) -> std::optional<QString> {
          if (auto a = hub.app(app)) return a->name;
          return std::nullopt;
      }),
      offscreen_(offscreen), screenOf_(std::move(screenOf)) {
    setObjectName(QStringLiteral("ClipPicker"));
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(clipPickerAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setWindowTitle(QStringLiteral("Clipboard"));
    TopWindows::prepare(this);
    TopWindows::keepOffTaskbars(this);
    // No compositor's shadow falls round the card: its window casts none.
    TopWindows::castsNoShadow(this);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    fitCard();
    pickTimer_.setSingleShot(true);
    closeTimer_.setSingleShot(true);
    shownTween_ = new KitTween(this, 0);
    glide_ = new KitTween(this, 0);
    copiedTween_ = new KitTween(this, 1);
    connect(&pickTimer_, &QTimer::timeout, this, [this] { close(true); });
    connect(&closeTimer_, &QTimer::timeout, this, [this] {
        hide();
        const bool paste = pasteAfterClose_;
        pasteAfterClose_ = false;
        if (!paste) {
            if (onClosed) onClosed(false);
            return;
        }
        QPointer<ClipPicker> self(this);
        [](QPointer<ClipPicker> self, ShelfHub& hub, std::optional<PasteWindow> target) -> QCoro::Task<void> {
            const bool pasted = co_await hub.pasteInto(target);
            if (self && self->onClosed) self->onClosed(pasted);
        }(self, hub_, target_);
    });
}

bool ClipPicker::canPaste() const { return target_.has_value(); }

void ClipPicker::open() {
    if (Env::headless()) return;
    pickTimer_.stop();
    closeTimer_.stop();
    pasteAfterClose_ = false;
    // A compositor that came or went since the picker last showed: its window is made again
    // for the desktop as it is, see-through or shaped and opaque.
    if (!isVisible() && testAttribute(Qt::WA_WState_Created) && TopWindows::seeThrough(this) != TopWindows::seeThroughNow()) {
        destroy();
        TopWindows::prepare(this);
    }
    // The window the user was in, before the picker takes the keyboard from it.
    target_ = hub_.front();
    model_.reset();
    fitCard();
    // Mapped faded out, as the card's first frame is.
    TopWindows::fade(this, 0);
    if (offscreen_) {
        move(-20000, -20000);
        setAttribute(Qt::WA_ShowWithoutActivating, true);
        show();
    } else {
        showOnScreen();
    }
    model_.shown = true;
    // The card drops in slightly and fades in: a quick spring, a fade under reduce motion.
    shownTween_->set(0);
    glideTo_ = -1;
    const MotionCurve drop{MotionCurve::Kind::spring, 0.2, 0.86, 0};
    shownTween_->animate(1, ThemeController::shared().reduceMotion() ? Motion::fade() : drop);
    update();
}

double ClipPicker::shownValue() const { return shownTween_->value(); }
double ClipPicker::highlightAt() const { return glide_->value(); }

void ClipPicker::place() {
    QScreen* screen = screenOf_ ? screenOf_() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect frame = screen->geometry();
    // Only a panel along the top edge moves the card down: a task bar at the bottom (icewm's,
    // say) takes height from the screen's free area, not room above the card.
    const double menuBar = NotchMetrics::reservedTop(frame.top(), screen->availableGeometry().top());
    move(int(frame.center().x() - kCardW / 2), int(frame.top() + std::max(0.0, menuBar - 4) + kCardTop));
}

void ClipPicker::remakeWindow() {
    if (!testAttribute(Qt::WA_WState_Created) || TopWindows::seeThrough(this) == TopWindows::seeThroughNow()) {
        // The same window, shown again over whatever was mapped since (the notch's new window).
        if (isVisible()) raise();
        return;
    }
    if (!isVisible()) return; // made again when it next opens
    // Open while a compositor came or went: the card is shown again in a window for the
    // desktop as it is now (see-through with a compositor, shaped and opaque without, where a
    // see-through window's soft edge would show black), above the notch's new window, with
    // the keys; what it shows and the window the user was in stay.
    remaking_ = true;
    hide();
    destroy();
    TopWindows::prepare(this);
    fitCard();
    showOnScreen();
    remaking_ = false;
    update();
}

void ClipPicker::showOnScreen() {
    place();
    TopWindows::standsOverDocks(this);
    show();
    raise();
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
}

QSize ClipPicker::cardWindowSize() const {
    const QRectF card = cardRect();
    return QSize(int(std::ceil(card.width())), int(std::ceil(card.height())));
}

void ClipPicker::fitCard() {
    // The window is the card, so neither a compositor's shadow nor, without a compositor, a
    // window's ground shows beside it. The card's own soft shadow under its lower edge is left
    // out: a shadowing compositor would cast its shadow around those rows too.
    const QRectF card = cardRect();
    if (size() != cardWindowSize()) resize(cardWindowSize());
    QPainterPath outline;
    outline.addRoundedRect(card, 18, 18);
    const QRegion drawn = TopWindows::pixelsOf(this, outline);
    if (drawn != shape_) {
        shape_ = drawn;
        TopWindows::shape(this, drawn);
    }
}

void ClipPicker::changed() {
    fitCard();
    update();
}

void ClipPicker::close(bool paste) {
    if (!isVisible() || !model_.shown) return;
    model_.shown = false;
    shownTween_->animate(0, MotionCurve::bezier(0.42, 0, 1, 1, 0.09)); // an ease-in, gone before the window hides
    update();
    pasteAfterClose_ = paste;
    closeTimer_.start(closeMs);
}

void ClipPicker::toggle() {
    if (isVisible() && model_.shown) close(false);
    else open();
}

void ClipPicker::pick(const ClipEntry& entry) {
    if (model_.copied) return;
    hub_.clipboard().put(entry);
    model_.copied = entry.id;
    copiedTween_->set(0);
    copiedTween_->animate(1, kitMotion(Motion::snappy()));
    update();
    pickTimer_.start(pickFlashMs);
}

bool ClipPicker::key(int key, Qt::KeyboardModifiers mods, const QString& text) {
    const bool ctrl = mods & Qt::ControlModifier;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (auto c = model_.current()) pick(*c);
        return true;
    case Qt::Key_Escape:
        close(false);
        return true;
    case Qt::Key_Down:
        model_.move(1);
        update();
        return true;
    case Qt::Key_Up:
        model_.move(-1);
        update();
        return true;
    case Qt::Key_Backspace:
        model_.setQuery(ctrl ? QString() : model_.query.left(model_.query.size() - 1));
        changed();
        return true;
    default:
        break;
    }
    // Ctrl (the Linux counterpart of Command) with a digit picks a row; Ctrl+W closes.
    if (ctrl) {
        if (key >= Qt::Key_1 && key <= Qt::Key_9) {
            if (auto e = model_.row(key - Qt::Key_0)) pick(*e);
            return true;
        }
        if (key == Qt::Key_W) {
            close(false);
            return true;
        }
        return false;
    }
    if (mods & Qt::MetaModifier) return false;
    QString typed;
    for (QChar c : text)
        if (!pickerLineBreak(c) && c.category() != QChar::Other_Control && c.category() != QChar::Other_PrivateUse)
            typed += c;
    if (typed.isEmpty()) return false;
    model_.setQuery(model_.query + typed);
    changed();
    return true;
}

void ClipPicker::keyPressEvent(QKeyEvent* e) {
    if (!key(e->key(), e->modifiers(), e->text())) QWidget::keyPressEvent(e);
}

QRectF ClipPicker::cardRect() const {
    const QList<ClipEntry> window = model_.window();
    double body = kEmptyH;
    if (!window.isEmpty() && hub_.clipboard().enabled()) body = 16 + window.size() * kRowH + (window.size() - 1) * 2;
    return QRectF(0, 0, kCardW, kSearchH + 1 + body + 1 + kFootH);
}

QRectF ClipPicker::rowRect(int index) const {
    const QRectF card = cardRect();
    return QRectF(card.left() + 8, card.top() + kSearchH + 1 + 8 + index * (kRowH + 2), card.width() - 16, kRowH);
}

void ClipPicker::mouseMoveEvent(QMouseEvent* e) {
    const QList<ClipEntry> window = model_.window();
    for (int i = 0; i < window.size(); ++i) {
        if (!rowRect(i).contains(e->position())) continue;
        const int before = model_.selected;
        model_.select(window[i].id);
        if (before != model_.selected) update();
        return;
    }
}

void ClipPicker::mousePressEvent(QMouseEvent* e) {
    if (!cardRect().contains(e->position())) {
        close(false);
        return;
    }
    if (!hub_.clipboard().enabled()) return turnOn();
    const QList<ClipEntry> window = model_.window();
    for (int i = 0; i < window.size(); ++i)
        if (rowRect(i).contains(e->position())) return pick(window[i]);
}

void ClipPicker::turnOn() {
    if (hub_.clipboard().enabled()) return;
    hub_.clipboard().setEnabled(true);
    changed();
}

bool ClipPicker::event(QEvent* e) {
    // Clicking another window closes the picker without pasting. Qt may name another window
    // of this process as focused a moment after the window manager gave the picker the keys
    // (the focus events of the shortcut's grab come late): while the window manager still
    // names the picker, it has the keys and stays, and takes Qt's focus back.
    if (e->type() == QEvent::WindowDeactivate && !offscreen_ && !remaking_) {
        if (isVisible() && hub_.windowActive(quint32(winId()))) {
            QPointer<ClipPicker> self(this);
            QMetaObject::invokeMethod(this, [self] {
                if (self && self->isVisible() && self->model_.shown) self->activateWindow();
            }, Qt::QueuedConnection);
        } else {
            close(false);
        }
    }
    return QWidget::event(e);
}

QString ClipPicker::tooLargeSentence() {
    return QStringLiteral("What you copied last was too large to keep. The history keeps text of up to %1 characters "
                          "and pictures of up to %2 MB.")
        .arg(QLocale(QLocale::English).toString(ClipHistory::maxText))
        .arg(ClipHistory::maxImage / 1000000);
}

QString ClipPicker::emptyText() const {
    if (!hub_.clipboard().enabled())
        return QStringLiteral("Turn on clipboard history and what you copy shows up here. In memory only, never passwords.");
    if (hub_.clips().entries().isEmpty())
        return hub_.clips().lastTooLarge() ? tooLargeSentence() : QStringLiteral("Copy something and it shows up here.");
    if (model_.entries().isEmpty())
        return QStringLiteral("Nothing you copied matches \u201C") + model_.query + QStringLiteral("\u201D.");
    return {};
}

void ClipPicker::paintEvent(QPaintEvent*) {
    // The history may have changed under an open picker (a copy meanwhile): the window follows
    // the card on the next turn.
    if (size() != cardWindowSize()) QMetaObject::invokeMethod(this, &ClipPicker::fitCard, Qt::QueuedConnection);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The card fades and grows in, and fades out, only over what a compositor blends it with.
    // An opaque window, cut to the card, has nothing of the desk beneath to blend with: faded or
    // smaller, the card would show its window's own ground round it and through it, so there it
    // comes and goes whole.
    const bool blended = TopWindows::seeThrough(this);
    // The window fades with its card, so a compositor's shadow round it fades too.
    const double shown = blended ? std::clamp(shownTween_->value(), 0.0, 1.0) : 1.0;
    p.setOpacity(TopWindows::fade(this, shown));
    const QRectF card = cardRect();
    // Scaled from 0.96 about the card's top centre as it comes in.
    const double scale = blended ? 0.96 + 0.04 * shownTween_->value() : 1.0;
    p.translate(card.center().x(), card.top());
    p.scale(scale, scale);
    p.translate(-card.center().x(), -card.top());
    QPainterPath shape;
    shape.addRoundedRect(card, 18, 18);
    ClipPaint::shadow(p, shape);
    p.fillPath(shape, Theme::ns(QStringLiteral("surface")));
    p.save();
    p.setClipPath(shape);

    // Search line.
    const QRectF search(card.left() + 20, card.top(), card.width() - 40, kSearchH);
    SymbolIcons::paint(p, QRectF(search.left(), search.center().y() - 8, 16, 16), QStringLiteral("magnifyingglass"),
                       Theme::ns(QStringLiteral("muted-deep")));
    double x = search.left() + 28;
    p.setFont(Theme::font(Theme::Face::text, 18, model_.query.isEmpty() ? 400 : 500));
    if (!model_.query.isEmpty()) {
        p.setPen(Theme::ns(QStringLiteral("ink")));
        const QString shown = p.fontMetrics().elidedText(model_.query, Qt::ElideLeft, int(search.width() - 160));
        p.drawText(QRectF(x, search.top(), search.width(), kSearchH), Qt::AlignVCenter | Qt::AlignLeft, shown);
        x += p.fontMetrics().horizontalAdvance(shown) + 1;
    }
    QPainterPath caret;
    caret.addRoundedRect(QRectF(x, search.center().y() - 10, 2, 20), 1, 1);
    p.fillPath(caret, Theme::ns(QStringLiteral("ink-violet")));
    if (model_.query.isEmpty()) {
        p.setPen(Theme::ns(QStringLiteral("muted")));
        p.drawText(QRectF(x + 6, search.top(), search.width(), kSearchH), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("Search what you copied"));
    }
    ClipPaint::badge(p, QPointF(search.right(), search.center().y()), QStringLiteral("Clipboard"));
    const double divider1 = card.top() + kSearchH;
    p.fillRect(QRectF(card.left(), divider1, card.width(), 1), Theme::ns(QStringLiteral("hairline")));

    // Body.
    const QString empty = emptyText();
    const QList<ClipEntry> window = model_.window();
    const auto current = model_.current();
    if (!empty.isEmpty()) {
        ClipPaint::emptyState(p, QRectF(card.left() + 40, divider1 + 1, card.width() - 80, kEmptyH), empty,
                              !hub_.clipboard().enabled() ? QStringLiteral("Turn on") : QString());
    } else {
        const double now = double(QDateTime::currentMSecsSinceEpoch());
        // One highlight glides to the selected row.
        int selected = -1;
        for (int i = 0; i < window.size(); ++i)
            if (current && window[i].id == current->id) selected = i;
        if (selected >= 0 && selected != glideTo_) {
            if (glideTo_ < 0) glide_->set(selected);
            else glide_->animate(selected, kitMotion(Motion::snappy()));
            glideTo_ = selected;
        }
        if (selected >= 0) {
            const QRectF at = rowRect(0).translated(0, glide_->value() * (rowRect(1).top() - rowRect(0).top()));
            QPainterPath wash;
            wash.addRoundedRect(at, 14, 14);
            QColor violet = Theme::ns(QStringLiteral("ink-violet"));
            violet.setAlphaF(0.16);
            p.fillPath(wash, violet);
        }
        for (int i = 0; i < window.size(); ++i) {
            const ClipEntry& e = window[i];
            ClipPaint::Row row;
            row.entry = e;
            row.number = i + 1;
            row.on = current && current->id == e.id;
            row.copied = model_.copied == e.id;
            row.wash = false;
            row.copiedShown = copiedTween_->value();
            if (auto a = hub_.app(e.app)) row.appName = a->name, row.appIcon = a->icon;
            row.picture = hub_.picture(e);
            ClipPaint::row(p, rowRect(i), row, now);
        }
    }
    const double divider2 = card.bottom() - kFootH - 1;
    p.fillRect(QRectF(card.left(), divider2, card.width(), 1), Theme::ns(QStringLiteral("hairline")));

    // Footer.
    const QRectF foot(card.left() + 20, divider2 + 1, card.width() - 40, kFootH);
    if (model_.copied) {
        ClipPaint::copiedChip(p, foot);
    } else {
        double hx = foot.left();
        hx = ClipPaint::hint(p, hx, foot, {QStringLiteral("↑"), QStringLiteral("↓")}, QStringLiteral("Move"));
        hx = ClipPaint::hint(p, hx + 16, foot, {QStringLiteral("↩")},
                             canPaste() ? QStringLiteral("Paste") : QStringLiteral("Copy"));
        hx = ClipPaint::hint(p, hx + 16, foot, {QStringLiteral("Ctrl 1–9")}, QStringLiteral("Pick"));
        ClipPaint::hint(p, hx + 16, foot, {QStringLiteral("esc")}, QStringLiteral("Close"));
    }
    if (hub_.clipboard().enabled() && !hub_.clips().entries().isEmpty()) {
        p.setFont(Theme::font(Theme::Face::text, 12, 500));
        p.setPen(Theme::ns(QStringLiteral("muted-deep")));
        p.drawText(foot, Qt::AlignVCenter | Qt::AlignRight,
                   hub_.clips().lastTooLarge()
                       ? QStringLiteral("Last copy too large to keep")
                       : QStringLiteral("%1 of %2").arg(model_.entries().size()).arg(hub_.clips().entries().size()));
    }
    p.restore();
    QPen border(Theme::ns(QStringLiteral("hairline")), 1);
    p.setPen(border);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
}

} // namespace vetra
