#include "VetraNative/Notes/Views/NotesTile.h"

#include "VetraCore/Panel/TileCatalog.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/Text.h"
#include "VetraNative/Notes/NotesController.h"
#include "VetraNative/Notes/Views/NoteDetail.h"
#include "VetraNative/Notes/Views/NoteRowView.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Panel/Kit/KitKeyboard.h"
#include "VetraNative/Panel/Kit/KitTween.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/Kit/Popover.h"
#include "VetraNative/Panel/Tiles/LifeParts.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Panel/Tiles/TileScroll.h"
#include "VetraNative/Theme/Theme.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDateTime>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace vetra {

namespace notesTileDetail {

double tileNowMs() { return double(QDateTime::currentMSecsSinceEpoch()); }

void dropChildren(QWidget* widget) {
    if (!widget->layout()) return;
    while (QLayoutItem* item = widget->layout()->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
}

bool takesTyping(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

void selectSettings(TileContext& ctx) {
    ctx.selectTab(QStringLiteral("settings"), true, true, true);
}

// The tile's foot: the lock line with "Connect" while notes stay on this computer, "Move n
// to the vault" while a connected vault can take drafts, else nothing.
class NotesFoot : public QWidget {
public:
    NotesFoot(NotesController& notes, TileContext& ctx, QWidget* parent = nullptr)
        : QWidget(parent), notes_(notes), ctx_(ctx) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        connect(&notes_, &NotesController::changed, this, [this] { refresh(); });
        refresh();
    }

private:
    void refresh() {
        const NotesTile::Foot foot = NotesTile::footFor(notes_);
        if (built_ && foot == shown_) return;
        built_ = true;
        shown_ = foot;
        dropChildren(this);
        setVisible(!foot.kind.isEmpty());
        auto* row = static_cast<QHBoxLayout*>(layout());
        if (foot.kind == QLatin1String("connect")) {
            row->addWidget(new Footnote(QStringLiteral("lock.fill"), QStringLiteral("On this computer till a vault is set"),
                                        TokenStyle{QStringLiteral("muted-deep")}, this),
                           1);
            TileContext* ctx = &ctx_;
            row->addWidget(new PindleButton(QStringLiteral("Connect"), {}, PindleButton::Kind::ghost, true,
                                            [ctx] { selectSettings(*ctx); }, this));
        } else if (foot.kind == QLatin1String("move")) {
            row->addWidget(new PindleButton(foot.title, QStringLiteral("tray.and.arrow.down.fill"), PindleButton::Kind::soft,
                                            true, [this] { notes_.moveAllToVault(); }, this));
            row->addStretch(1);
        }
    }

    NotesController& notes_;
    TileContext& ctx_;
    NotesTile::Foot shown_;
    bool built_ = false;
};

} // namespace notesTileDetail

using namespace notesTileDetail;

// ---------------------------------------------------------------------------------------
// Key help strip

NotesKeys::NotesKeys(bool hears, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    column->addWidget(line(QStringLiteral("/"), QStringLiteral("Searches every note"), this));
    if (hears) column->addWidget(line(QStringLiteral("Space"), QStringLiteral("Held, takes a note by voice"), this));
}

QWidget* NotesKeys::line(const QString& key, const QString& text, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* cap = new QWidget(row);
    cap->setMinimumWidth(52);
    auto* capLayout = new QHBoxLayout(cap);
    capLayout->setContentsMargins(0, 0, 0, 0);
    capLayout->addWidget(new Keycap(key, cap));
    capLayout->addStretch(1);
    layout->addWidget(cap);
    auto* label = new QLabel(text, row);
    label->setFont(Theme::font(Theme::Face::text, 12, 500));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, TokenStyle::resolved(QStringLiteral("muted-deep"), tileScheme(parent)));
    label->setPalette(pal);
    layout->addWidget(label, 1);
    row->setAccessibleName(key + QStringLiteral(", ") + text);
    return row;
}

void NotesKeys::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 14, 14);
    p.fillPath(shape, TokenStyle::resolved(QStringLiteral("veil"), tileScheme(this)));
}

// ---------------------------------------------------------------------------------------
// Body

NotesBody::NotesBody(NotesController& notes, TileContext& ctx, QWidget* parent)
    : QWidget(parent), notes_(notes), ctx_(ctx), open_(new KitTween(this, 0)) {
    listPane_ = new QWidget(this);
    auto* column = new QVBoxLayout(listPane_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    header_ = new QWidget(listPane_);
    auto* headerRow = new QHBoxLayout(header_);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(8);
    column->addWidget(header_);
    listArea_ = new QWidget(listPane_);
    auto* areaLayout = new QVBoxLayout(listArea_);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    areaLayout->setSpacing(0);
    column->addWidget(listArea_, 1);
    open_->onFrame = [this] { place(); };
    lastField_ = notes_.field();
    connect(&notes_, &NotesController::changed, this, &NotesBody::refresh);
    connect(&ctx, &TileContext::hearsChanged, this, [this] { rebuildList(true); });
    notes_.start();
    refresh();
}

NotesBody::~NotesBody() { removeKeys(); }

bool NotesBody::keysWanted() const { return notes_.open() || notes_.focusedKey(); }

void NotesBody::holdKeys(unsigned long userTime) {
    KeyboardLeases* leases = KitKeyboard::leasesFor(this);
    if (!leases) return;
    if (lease_.held() && leases->keyboardHeld()) return;
    lease_ = leases->takeKeyboard(this, userTime);
}

void NotesBody::letKeysGoSoon() {
    // On the next turn: what the key or click does (a field taking its own keys, a note
    // opening) has happened by then.
    QPointer<NotesBody> self(this);
    QMetaObject::invokeMethod(this, [self] {
        if (self && self->lease_.held() && !self->keysWanted()) self->lease_.end();
    }, Qt::QueuedConnection);
}

void NotesBody::keyPressEvent(QKeyEvent* e) {
    // The tile holds the keys with the pointer elsewhere: its keys still work.
    if (!keys_ && lease_.held()) {
        Key key{e->key(), e->text(), e->modifiers(), takesTyping(QApplication::focusWidget())};
        if (handle(key, notes_, ctx_, [this] { focusField(); })) return;
    }
    QWidget::keyPressEvent(e);
}

double NotesBody::openness() const { return open_->value(); }

void NotesBody::focusField() {
    if (!field_) return;
    KitKeyboard::take(field_->input());
    field_->input()->setFocus(Qt::OtherFocusReason);
}

void NotesBody::refresh() {
    if (lease_.held() && !keysWanted()) letKeysGoSoon();
    // A note opened or closed, or its editor gone, while the tile holds the keys: they are the
    // tile's again, not the field's or a button's that the focus fell to as the view changed.
    const QString stage = notes_.open() ? notes_.open()->key + (notes_.editing() ? u'e' : u'r') : QString();
    if (stage != keysStage_) {
        keysStage_ = stage;
        // An answer of the note's message box that has them keeps them ("Show theirs" leaves
        // the keys on the answers about the user's own text).
        if (lease_.held() && !notes_.editing() && !(detail_ && detail_->answering())) setFocus(Qt::OtherFocusReason);
    }
    // Every change of the field, whoever made it, reaches the controller's search.
    if (notes_.field() != lastField_) {
        lastField_ = notes_.field();
        if (field_ && field_->input()->text() != lastField_) field_->input()->setText(lastField_);
        notes_.fieldChanged();
    }
    if (!headerBuilt_ || headerSearching_ != notes_.searching()) rebuildHeader();
    rebuildList();
    syncOpen();
}

void NotesBody::rebuildHeader() {
    const bool hadFocus = field_ && field_->input()->hasFocus();
    headerBuilt_ = true;
    headerSearching_ = notes_.searching();
    dropChildren(header_);
    auto* row = static_cast<QHBoxLayout*>(header_->layout());
    const bool searching = headerSearching_;
    field_ = new PindleField(searching ? QStringLiteral("Search notes") : QStringLiteral("New note, press Enter"),
                             searching ? QStringLiteral("magnifyingglass") : QStringLiteral("square.and.pencil"),
                             [this] { notes_.submit(); }, header_);
    field_->setAccessibleName(searching ? QStringLiteral("Search notes") : QStringLiteral("New note"));
    field_->input()->setAccessibleName(field_->accessibleName());
    field_->input()->setText(notes_.field());
    field_->input()->installEventFilter(this);
    connect(field_->input(), &QLineEdit::textEdited, this, [this](const QString& text) { notes_.setField(text); });
    row->addWidget(field_, 1);
    searchButton_ = new IconButton(searching ? QStringLiteral("xmark") : QStringLiteral("magnifyingglass"),
                                   searching ? QStringLiteral("Stop searching (Esc)") : QStringLiteral("Search (/)"),
                                   searching, 34, std::nullopt,
                                   [this] {
                                       if (notes_.searching())
                                           notes_.endSearch();
                                       else
                                           notes_.startSearch();
                                       focusField();
                                   },
                                   header_);
    row->addWidget(searchButton_);
    if (hadFocus) field_->input()->setFocus(Qt::OtherFocusReason);
}

void NotesBody::rebuildList(bool force) {
    const QList<NoteRow> rows = notes_.visibleRows();
    const bool arrived = notes_.arriving() != lastArriving_;
    QString form;
    if (!rows.isEmpty())
        form = (!notes_.searching() && rows.size() <= 2) ? QStringLiteral("list+keys") : QStringLiteral("list");
    else if (notes_.searching() || notes_.needsAccess() || notes_.vaultConnected())
        form = QStringLiteral("message:") + notes_.empty().title + (notes_.searching() ? QStringLiteral("#s") : QString()) +
               (notes_.needsAccess() ? QStringLiteral("#a") : QString());
    else
        form = QStringLiteral("preview:") + notes_.empty().title;

    if (!force && form == shownForm_ && rows == shownRows_) {
        for (NoteRowView* v : rowViews_)
            v->setFocusedMark(notes_.focusedKey() == v->row().key);
        return;
    }
    const QList<NoteRow> before = shownRows_;
    const bool firstBuild = shownForm_.isEmpty();
    shownForm_ = form;
    shownRows_ = rows;
    lastArriving_ = notes_.arriving();
    dropChildren(listArea_);
    rowViews_.clear();
    listContent_ = nullptr;
    empty_ = nullptr;
    keysStrip_ = nullptr;
    preview_ = false;
    auto* area = static_cast<QVBoxLayout*>(listArea_->layout());

    if (rows.isEmpty()) {
        const auto words = notes_.empty();
        if (form.startsWith(QLatin1String("message:"))) {
            std::optional<EmptyState::Action> action;
            if (!notes_.searching() && notes_.needsAccess())
                action = EmptyState::Action{QStringLiteral("Choose the folder"), [this] { notes_.chooseVault(); }};
            auto* state = new EmptyState(words.title, notes_.searching() ? QStringLiteral("thinking") : QStringLiteral("idle"),
                                         false, action, TileGlyph::standard(QStringLiteral("notes")), listArea_);
            state->setToolTip(words.sub);
            empty_ = state;
        } else {
            auto* sample = new QWidget;
            auto* sampleColumn = new QVBoxLayout(sample);
            sampleColumn->setContentsMargins(0, 0, 0, 0);
            sampleColumn->setSpacing(2);
            const double now = tileNowMs();
            for (const NoteRow& r : NotesModel::rows({}, NotesTile::sample(now), {}, QString(), now))
                sampleColumn->addWidget(new NoteRowView(r, false, {}, sample));
            TileContext* ctx = &ctx_;
            empty_ = new PreviewEmpty(QStringLiteral("Your thoughts, one Enter away"), words.title,
                                      PreviewEmpty::Action{QStringLiteral("Connect a vault"), QStringLiteral("link"), false,
                                                           [ctx] { selectSettings(*ctx); }},
                                      sample, listArea_);
            preview_ = true;
        }
        area->addWidget(empty_, 1);
        return;
    }

    auto* list = new TileScroll(2, listArea_);
    QSet<QString> old;
    for (const NoteRow& r : before)
        old.insert(r.key);
    for (const NoteRow& r : rows) {
        const QString key = r.key;
        auto* view = new NoteRowView(r, notes_.focusedKey() == key, [this, key] { notes_.openNote(key); });
        list->addRow(view);
        rowViews_.append(view);
        const bool isNew = !firstBuild && !old.contains(key);
        if ((arrived && notes_.arriving() == key) || isNew) view->enter();
    }
    if (form == QLatin1String("list+keys")) {
        auto* holder = new QWidget;
        auto* holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(0, 10 - 2, 0, 0);
        keysStrip_ = new NotesKeys(ctx_.hears(), holder);
        holderLayout->addWidget(keysStrip_);
        list->addRow(holder);
    }
    listContent_ = list;
    area->addWidget(list, 1);
}

void NotesBody::syncOpen() {
    const std::optional<QString> key = notes_.open() ? std::optional<QString>(notes_.open()->key) : std::nullopt;
    if (key == shownKey_) return;
    shownKey_ = key;
    const auto& curve = kitSwap() == KitSwap::instant ? Motion::cut() : Motion::enter();
    if (key) {
        if (!detail_) {
            detail_ = new NoteDetail(notes_, this);
            detail_->show();
        }
        listPane_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        listPane_->setAccessibleName(QString());
        open_->animate(1, curve);
    } else {
        listPane_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        open_->animate(0, curve);
        // The list takes the focus mark back (closeNote put it on the note's row).
        rebuildList(true);
    }
    place();
}

void NotesBody::place() {
    const double t = std::clamp(open_->value(), 0.0, 1.0);
    const QRect full = rect();
    listPane_->setGeometry(full.translated(int(std::lround(-24 * t)), 0));
    const auto fade = [](QWidget* w, double opacity) {
        if (opacity >= 1) {
            w->setGraphicsEffect(nullptr);
            w->setVisible(true);
            return;
        }
        if (opacity <= 0) {
            w->setGraphicsEffect(nullptr);
            w->setVisible(false);
            return;
        }
        w->setVisible(true);
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(w);
            w->setGraphicsEffect(effect);
        }
        effect->setOpacity(opacity);
    };
    fade(listPane_, 1 - t);
    if (detail_) {
        detail_->setGeometry(full.translated(int(std::lround(32 * (1 - t))), 0));
        // A closed note view stays, hidden, for the next note.
        fade(detail_, t);
    }
}

void NotesBody::resizeEvent(QResizeEvent*) { place(); }

void NotesBody::showEvent(QShowEvent*) { notes_.start(); }

void NotesBody::enterEvent(QEnterEvent*) { installKeys(); }

void NotesBody::leaveEvent(QEvent*) { removeKeys(); }

void NotesBody::hideEvent(QHideEvent*) {
    removeKeys();
    // Off screen, the tile's keys reach nothing the user sees.
    lease_.end();
}

void NotesBody::installKeys() {
    if (keys_) return;
    keys_ = true;
    qApp->installEventFilter(this);
}

void NotesBody::removeKeys() {
    if (!keys_) return;
    keys_ = false;
    qApp->removeEventFilter(this);
}

bool NotesBody::eventFilter(QObject* watched, QEvent* event) {
    if (field_ && watched == field_->input() && event->type() == QEvent::KeyPress) {
        auto* e = static_cast<QKeyEvent*>(event);
        if (e->key() == Qt::Key_Escape) {
            if (notes_.escape()) return true;
            return false;
        }
        if (e->key() == Qt::Key_Down) {
            const auto rows = notes_.visibleRows();
            notes_.setFocusedKey(rows.isEmpty() ? std::nullopt : std::optional<QString>(rows.front().key));
            // The mark moves on with the keys: the tile takes them before the field lets go.
            if (notes_.focusedKey()) holdKeys(e->timestamp());
            field_->input()->clearFocus();
            setFocus(Qt::OtherFocusReason);
            return true;
        }
        return false;
    }
    // A press into the tile, not into one of its text inputs (they take the keys themselves),
    // gives it the keys for its rows and note; the release's action decides whether they stay.
    if (keys_ && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && !w->isWindow() && isAncestorOf(w) && !takesTyping(w) && !takesTyping(w->parentWidget())) {
            if (event->type() == QEvent::MouseButtonPress) holdKeys(static_cast<QInputEvent*>(event)->timestamp());
            else letKeysGoSoon();
        }
    }
    if (keys_ && event->type() == QEvent::KeyPress) {
        auto* e = static_cast<QKeyEvent*>(event);
        Key key{e->key(), e->text(), e->modifiers(), takesTyping(QApplication::focusWidget())};
        if (handle(key, notes_, ctx_, [this] { focusField(); })) return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool NotesBody::handle(const Key& key, NotesController& notes, TileContext& ctx, const std::function<void()>& focusField) {
    if (!ctx.panelOpen() || ctx.screen().screen != PanelScreen::workspace || key.textFocus) return false;
    if (key.modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QString& c = key.text;
    const bool enter = key.key == Qt::Key_Return || key.key == Qt::Key_Enter;
    if (!notes.open()) {
        if (const auto focused = notes.focusedKey()) {
            QStringList keys;
            for (const NoteRow& r : notes.visibleRows())
                keys << r.key;
            const qsizetype found = keys.indexOf(*focused);
            const qsizetype i = found < 0 ? 0 : found;
            if (enter || key.key == Qt::Key_Right) {
                notes.openNote(*focused);
                return true;
            }
            if (key.key == Qt::Key_Down) {
                if (i + 1 < keys.size()) notes.setFocusedKey(keys[i + 1]);
                return true;
            }
            if (key.key == Qt::Key_Up) {
                if (i > 0) {
                    notes.setFocusedKey(keys[i - 1]);
                } else {
                    notes.setFocusedKey(std::nullopt);
                    if (focusField) focusField();
                }
                return true;
            }
            if (c == QLatin1String("p")) {
                notes.togglePin(*focused);
                return true;
            }
        }
        if (c == QLatin1String("/")) {
            notes.startSearch();
            if (focusField) focusField();
            return true;
        }
        if (c.isEmpty() || Text::graphemeCount(c) != 1 || c == QLatin1String(" ")) return false;
        const char32_t first = c.toUcs4().value(0);
        if (QChar::category(first) == QChar::Other_Control) return false;
        if (first >= 0xF700 && first <= 0xF8FF) return false;
        notes.setField(notes.field() + c);
        if (focusField) focusField();
        return true;
    }
    if (notes.editing()) return false;
    if (key.key == Qt::Key_Backspace || key.key == Qt::Key_Escape || key.key == Qt::Key_Left) {
        notes.closeNote();
        return true;
    }
    if (c == QLatin1String("e") && notes.open()->readable) {
        notes.startEditing();
        return true;
    }
    if (c == QLatin1String("p")) {
        notes.togglePin(notes.open()->key);
        return true;
    }
    if (c == QLatin1String("o") && notes.open()->obsidianUrl) {
        notes.openInObsidian();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// Tile

NotesTile::NotesTile(NotesController& notes, QObject* parent)
    : QObject(parent), spec_(TileCatalog::builtInSpec(QStringLiteral("notes")).value_or(TileSpec{})), notes_(notes) {}

std::shared_ptr<Tile> NotesTile::make(NotesController& notes) { return std::make_shared<NotesTile>(notes); }

QString NotesTile::meta() const { return notes_.meta(); }

QWidget* NotesTile::body(TileContext& ctx) { return new NotesBody(notes_, ctx); }

QWidget* NotesTile::foot(TileContext& ctx) { return new NotesFoot(notes_, ctx); }

void NotesTile::panelOpened(TileContext&) {
    notes_.start();
    notes_.refreshVault();
}

void NotesTile::panelClosed(TileContext&) {
    if (notes_.open() && !notes_.editing()) notes_.closeNote();
}

bool NotesTile::escape(TileContext&) {
    // The editor's Escape is the editor's, a conflict's too (its box keeps the text and takes
    // the keys to its answers).
    if (notes_.editing()) {
        notes_.editorEscape();
        return true;
    }
    // Out of the editor, a conflict's box stays with the user's text: Escape passes on and the
    // panel folds, the note and its box kept for when it opens again.
    if (notes_.keepsMine()) return false;
    if (notes_.open()) {
        notes_.closeNote();
        return true;
    }
    return notes_.escape();
}

NotesTile::Foot NotesTile::footFor(const NotesController& notes) {
    if (notes.open() || notes.searching()) return {};
    if (!notes.vaultConnected() && !notes.needsAccess() && !notes.drafts().isEmpty()) return {QStringLiteral("connect"), {}};
    const qsizetype n = NotesModel::movable(notes.drafts()).size();
    if (notes.vaultConnected() && n > 0)
        return {QStringLiteral("move"), QStringLiteral("Move %1 to %2")
                                            .arg(n)
                                            .arg(notes.vaultName().isEmpty() ? QStringLiteral("the vault") : notes.vaultName())};
    return {};
}

QList<Draft> NotesTile::sample(double now) {
    const auto make = [now](const char* id, const char* title, const QString& body, double ago,
                            std::optional<QString> via) {
        Draft d;
        d.id = QString::fromLatin1(id);
        d.title = QString::fromUtf8(title);
        d.body = body;
        d.by = QStringLiteral("Pindle");
        d.saved = true;
        d.updatedAt = JSDate::iso(now - ago * 1000);
        d.via = std::move(via);
        return d;
    };
    return {
        make("r1", "Launch checklist",
             QStringLiteral("# Launch checklist\n\n- [x] Ship the notch glow\n- [ ] Port the games\n- [ ] Record the demo\n\n"
                            "Then tell **Orlen** it is in."),
             240, std::nullopt),
        make("r2", "Call with Orlen", QStringLiteral("Pricing for the team plan, and the Grok Bot demo."), 3120,
             QStringLiteral("voice")),
        make("r3", "Book ideas", QStringLiteral("The Overstory. Piranesi. The Left Hand of Darkness."), 93600, std::nullopt),
        make("r4", "Groceries", QStringLiteral("Oat milk, limes, coffee beans"), 259200, std::nullopt),
    };
}

} // namespace vetra
