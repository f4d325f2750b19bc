#include "VetraCore/Setup/SetupPageWords.h"
#include "VetraCore/Shortcuts/Shortcuts.h"
#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Platform/X11Connection.h"
#include "VetraNative/Setup/SetupHomeKit.h"
#include "VetraNative/Setup/SetupPageViews.h"
#include "VetraNative/Shell/AppShortcuts.h"
#include "VetraNative/Shell/HotKeys.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace vetra {

namespace {

constexpr quint32 kEscape = 0xff1b;
constexpr quint32 kBackspace = 0xff08;
constexpr quint32 kDelete = 0xffff;

// The key symbol of a press: the X server's own where the platform gives it, else one made
// from Qt's key for the keys that have a plain symbol.
quint32 keysymOf(const QKeyEvent& e) {
    if (e.nativeVirtualKey() != 0) return e.nativeVirtualKey();
    const int key = e.key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return quint32('a' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return quint32(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return quint32(0xffbe + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Escape:
        return kEscape;
    case Qt::Key_Backspace:
        return kBackspace;
    case Qt::Key_Delete:
        return kDelete;
    case Qt::Key_Space:
        return 0x20;
    case Qt::Key_Return:
        return 0xff0d;
    case Qt::Key_Tab:
        return 0xff09;
    case Qt::Key_Up:
        return 0xff52;
    case Qt::Key_Down:
        return 0xff54;
    case Qt::Key_Left:
        return 0xff51;
    case Qt::Key_Right:
        return 0xff53;
    default:
        return 0;
    }
}

QString symbolOf(ShortcutId id) {
    switch (id) {
    case ShortcutId::toggle:
        return QStringLiteral("rectangle.topthird.inset.filled");
    case ShortcutId::dictate:
        return QStringLiteral("mic.fill");
    case ShortcutId::agents:
        return QStringLiteral("terminal.fill");
    case ShortcutId::reveal:
        return QStringLiteral("eye.fill");
    case ShortcutId::clipboard:
        return QStringLiteral("doc.on.clipboard.fill");
    case ShortcutId::shelf:
        return QStringLiteral("tray.and.arrow.down.fill");
    case ShortcutId::meeting:
        return QStringLiteral("person.2.wave.2.fill");
    case ShortcutId::close:
        return QStringLiteral("xmark.circle.fill");
    }
    return {};
}

ShortcutConfig savedConfig() { return Shortcuts::normalizeConfig(AppSettings(VetraStore::shared()).shortcuts()); }

// The key caps of a shortcut as a button: a click starts or stops recording.
class RecordButton : public QAbstractButton {
public:
    RecordButton(const QString& text, bool dim, bool live, QWidget* parent) : QAbstractButton(parent) {
        caps_ = new KeyCaps(text, dim, live, 104, this);
        caps_->setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(caps_->sizeHint());
        setCursor(Qt::PointingHandCursor);
        setText(text);
    }
    KeyCaps* caps() const { return caps_; }

protected:
    void paintEvent(QPaintEvent*) override {}

private:
    KeyCaps* caps_;
};

// A sentence under a shortcut row: a fault in pink with a warning mark, information muted.
class NoteLine : public QWidget {
public:
    NoteLine(const QString& text, bool bad, QWidget* parent) : QWidget(parent), bad_(bad) {
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(20, 0, 0, 0);
        h->setSpacing(10);
        auto* label = new SetupText(text, Theme::Face::text, 13, 400, bad ? QStringLiteral("ink-pink") : QStringLiteral("muted"),
                                    this, true);
        label->setObjectName(bad ? QStringLiteral("badNote") : QStringLiteral("note"));
        h->addWidget(label, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        SymbolIcons::paint(p, QRectF(0, 2, 14, 14),
                           bad_ ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("info.circle"),
                           TokenStyle::resolved(bad_ ? QStringLiteral("ink-pink") : QStringLiteral("muted"),
                                                ThemeController::scheme()));
    }

private:
    bool bad_;
};

QWidget* shortcutRow(const ShortcutSpec& spec, AppShortcuts& keys, ShortcutRecorder& rec) {
    auto* row = new QWidget();
    row->setObjectName(QStringLiteral("shortcut-") + rawValue(spec.id));
    auto* v = new QVBoxLayout(row);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    std::optional<ShortcutView> view;
    for (const ShortcutView& s : keys.shown())
        if (s.id == spec.id) view = s;
    const ShortcutConfig config = savedConfig();
    const QString accel = config.value(spec.id);
    const bool recording = rec.recording() == spec.id;
    const bool trouble = view && (view->state == ShortcutState::failed || view->state == ShortcutState::duplicate ||
                                  view->state == ShortcutState::invalid);
    const auto clash = accel.isEmpty() ? std::nullopt : Shortcuts::systemClash(accel);
    const auto alternative = Shortcuts::alternative(spec.id, config);

    QList<QWidget*> controls;
    AppShortcuts* k = &keys;
    ShortcutRecorder* r = &rec;
    const ShortcutId id = spec.id;
    if (!recording && accel != spec.defaultAccelerator) {
        const QString back = spec.defaultAccelerator;
        auto* reset = new IconButton(QStringLiteral("arrow.counterclockwise"),
                                     QStringLiteral("Back to ") + Shortcuts::displayAccelerator(back), false, 26, std::nullopt,
                                     [k, id, back] { k->set(id, back); });
        reset->setObjectName(QStringLiteral("back"));
        controls << reset;
    }
    // The key really held (or held while the panel is open); "None" for keys the desktop
    // refused, another row has or that are not keys, whose note below names them.
    const QString shownKeys = !view || accel.isEmpty() ? Shortcuts::displayAccelerator(accel)
                              : trouble              ? QStringLiteral("None")
                                                     : Shortcuts::displayAccelerator(accel);
    auto* caps = new RecordButton(recording ? QStringLiteral("Type the keys") : shownKeys,
                                  recording || accel.isEmpty() || trouble, recording, nullptr);
    caps->setObjectName(QStringLiteral("keys"));
    caps->setAccessibleName(spec.label + QStringLiteral(": ") + Shortcuts::speakAccelerator(accel));
    caps->setAccessibleDescription(recording ? QStringLiteral("Press the new keys") : QStringLiteral("Records new keys"));
    QObject::connect(caps, &QAbstractButton::clicked, caps, [r, id] { r->toggle(id); });
    controls << caps;
    v->addWidget(new ToggleRow(spec.label, spec.hint, symbolOf(spec.id), controlRow(controls, 8)));

    QList<std::pair<QString, bool>> notes;
    if (recording) {
        if (rec.problem()) notes.append({*rec.problem(), true});
    } else {
        if (trouble && view) notes.append({Shortcuts::displayAccelerator(accel) + QStringLiteral(": ") + view->message, true});
        if (clash) notes.append({*clash, false});
    }
    if (!notes.isEmpty() || (alternative && !recording)) {
        auto* box = new QWidget(row);
        box->setObjectName(QStringLiteral("notes"));
        auto* bv = new QVBoxLayout(box);
        bv->setContentsMargins(66 - 20, 0, 20, 14);
        bv->setSpacing(4);
        for (const auto& [text, bad] : notes) bv->addWidget(new NoteLine(text, bad, box));
        if (alternative && !recording) {
            const QString alt = *alternative;
            auto* use = new SetupLink(QStringLiteral("Use ") + Shortcuts::displayAccelerator(alt), [k, id, alt] { k->set(id, alt); });
            use->setObjectName(QStringLiteral("alternative"));
            auto* line = controlRow({use}, 0, box);
            line->setContentsMargins(20, 0, 0, 0);
            bv->addWidget(line, 0, Qt::AlignLeft);
        }
        v->addWidget(box);
    }
    return row;
}

// The page stops a recording when it goes (another page shown, the window closed).
class ShortcutsBody : public QWidget {
public:
    ShortcutsBody(ShortcutRecorder& rec, QWidget* parent) : QWidget(parent), rec_(&rec) {}
    ~ShortcutsBody() override {
        if (rec_) rec_->stop();
    }

private:
    QPointer<ShortcutRecorder> rec_;
};

} // namespace

// ---- the recorder ----

ShortcutRecorder::ShortcutRecorder(AppShortcuts& keys, QObject* parent) : QObject(parent), keys_(keys) {
    limit_.setSingleShot(true);
    connect(&limit_, &QTimer::timeout, this, [this] { stop(); });
    grabbable = [](const QString& accelerator) {
        // Where no X server can be asked, nothing can be said to hold the keys.
        if (Env::offscreen() || Env::headless()) return true;
        const auto x = X11Connection::shared();
        if (!x || !x->available()) return true;
        HotKeys& hot = HotKeys::shared();
        if (!hot.registerHotKey(accelerator, [] {})) return false;
        hot.unregisterHotKey(accelerator);
        return true;
    };
}

// A recorder that goes while it records gives the keyboard and the app's keys back.
ShortcutRecorder::~ShortcutRecorder() {
    if (filtering_ && qApp) qApp->removeEventFilter(this);
    if (grabber_) grabber_->releaseKeyboard();
    if (recording_) keys_.resume();
}

void ShortcutRecorder::toggle(ShortcutId id) {
    if (recording_ == id) {
        stop();
        return;
    }
    stop();
    recording_ = id;
    problem_.reset();
    // The keys being typed must reach this recorder, not the running shortcuts.
    keys_.suspend();
    if (!filtering_ && qApp) {
        qApp->installEventFilter(this);
        filtering_ = true;
    }
    // The window takes the whole keyboard while it records: keys another program holds
    // reach it too, so they can be refused with a sentence instead of setting that program off.
    if (QWidget* window = QApplication::activeWindow()) {
        window->grabKeyboard();
        grabber_ = window;
    }
    limit_.start(limitMs);
    emit changed();
}

void ShortcutRecorder::stop() {
    if (filtering_ && qApp) qApp->removeEventFilter(this);
    filtering_ = false;
    if (grabber_) grabber_->releaseKeyboard();
    grabber_ = nullptr;
    limit_.stop();
    if (!recording_) return;
    recording_.reset();
    keys_.resume();
    emit changed();
}

void ShortcutRecorder::setProblem(const std::optional<QString>& problem) {
    if (problem == problem_) return;
    problem_ = problem;
    emit changed();
}

void ShortcutRecorder::save(ShortcutId id, const QString& accelerator) {
    stop();
    keys_.set(id, accelerator);
}

bool ShortcutRecorder::press(quint32 keysym, Qt::KeyboardModifiers modifiers) {
    if (!recording_) return false;
    const ShortcutId id = *recording_;
    const bool control = modifiers & Qt::ControlModifier;
    const bool alt = modifiers & Qt::AltModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool command = modifiers & Qt::MetaModifier;
    const auto accel = Shortcuts::acceleratorFromKeysym(keysym, control, alt, shift, command);
    const SetupPageWords::Press decided =
        SetupPageWords::recordPress(id, accel, control || alt || shift || command, keysym == kEscape,
                                    keysym == kBackspace || keysym == kDelete, savedConfig(), grabbable);
    switch (decided.kind) {
    case SetupPageWords::Press::Kind::cancel:
        stop();
        break;
    case SetupPageWords::Press::Kind::clear:
        save(id, QString());
        break;
    case SetupPageWords::Press::Kind::swallow:
        break;
    case SetupPageWords::Press::Kind::refuse:
        setProblem(decided.text);
        break;
    case SetupPageWords::Press::Kind::save:
        save(id, decided.text);
        break;
    }
    return true;
}

bool ShortcutRecorder::eventFilter(QObject* watched, QEvent* event) {
    if (!recording_) return QObject::eventFilter(watched, event);
    // Every key typed into the app's windows while recording is the recorder's: the window's
    // own shortcuts (Escape closing a row) never see it.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        // Taken at the first object it reaches (the window), so it goes no further.
        const auto* key = static_cast<QKeyEvent*>(event);
        return press(keysymOf(*key), key->modifiers());
    }
    if (event->type() == QEvent::KeyRelease) return true;
    return QObject::eventFilter(watched, event);
}

// ---- the page ----

QWidget* SetupPageViews::shortcutRows(const QList<ShortcutId>& ids, AppShortcuts& keys, ShortcutRecorder& recorder,
                                      QWidget* parent) {
    auto* body = new ShortcutsBody(recorder, parent);
    body->setObjectName(QStringLiteral("shortcutRows"));
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    AppShortcuts* k = &keys;
    QPointer<ShortcutRecorder> r(&recorder);
    auto* rows = new Rebuilt([k, r, ids](QWidget* into) {
        if (!r) return;
        auto* iv = new QVBoxLayout(into);
        iv->setContentsMargins(0, 0, 0, 0);
        iv->setSpacing(0);
        for (ShortcutId id : ids) iv->addWidget(shortcutRow(Shortcuts::specOf(id), *k, *r));
    }, body);
    QObject::connect(&keys, &AppShortcuts::viewsChanged, rows, &Rebuilt::refresh);
    QObject::connect(&recorder, &ShortcutRecorder::changed, rows, &Rebuilt::refresh);
    v->addWidget(rows);
    return body;
}

QWidget* SetupPageViews::shortcuts(AppShortcuts& keys, ShortcutRecorder& recorder, QWidget* parent) {
    auto* page = new ShortcutsBody(recorder, parent);
    page->setObjectName(QStringLiteral("shortcutsPage"));
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    AppShortcuts* k = &keys;
    // The recorder belongs to the setup model, which can go while this page waits for its
    // deferred deletion; a rebuild asked for by the process's shortcuts then builds nothing.
    QPointer<ShortcutRecorder> r(&recorder);
    auto* body = new Rebuilt([k, r](QWidget* into) {
        if (!r) return;
        auto* iv = new QVBoxLayout(into);
        iv->setContentsMargins(0, 0, 0, 0);
        iv->setSpacing(0);
        auto* card = new SetupCard(std::nullopt,
                                   QStringLiteral("Click keys to record new ones. Esc cancels, Backspace or Delete switches a "
                                                  "shortcut off. No permission needed."),
                                   into);
        card->setObjectName(QStringLiteral("shortcutsCard"));
        for (const ShortcutSpec& spec : Shortcuts::specs()) card->addRow(shortcutRow(spec, *k, *r));
        iv->addWidget(card);
        if (savedConfig() != Shortcuts::defaultConfig()) {
            auto* all = SetupKit::button(QStringLiteral("Put every shortcut back to its default"), SetupKit::ButtonKind::ghost,
                                         false, [k, r] {
                                             if (!r) return;
                                             r->stop();
                                             for (const ShortcutSpec& spec : Shortcuts::specs())
                                                 k->set(spec.id, spec.defaultAccelerator);
                                         });
            all->setObjectName(QStringLiteral("resetAll"));
            auto* line = controlRow({all}, 0, into);
            line->setContentsMargins(0, 12, 0, 0);
            iv->addWidget(line, 0, Qt::AlignLeft);
        }
    }, page);
    QObject::connect(&keys, &AppShortcuts::viewsChanged, body, &Rebuilt::refresh);
    QObject::connect(&recorder, &ShortcutRecorder::changed, body, &Rebuilt::refresh);
    v->addWidget(body);
    return page;
}

} // namespace vetra
