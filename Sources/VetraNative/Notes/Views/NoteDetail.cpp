#include "VetraNative/Notes/Views/NoteDetail.h"

#include "VetraCore/Notes/Markdown.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Notes/Views/MarkdownView.h"
#include "VetraNative/Panel/FlowLayout.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/FocusRing.h"
#include "VetraNative/Panel/Kit/KitKeyboard.h"
#include "VetraNative/Panel/Kit/KitShadow.h"
#include "VetraNative/Panel/Kit/KitTween.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/Kit/Popover.h"
#include "VetraNative/Panel/Kit/SetupKit.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Panel/Tiles/TileScroll.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QDateTime>
#include <QEvent>
#include <QApplication>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace vetra {

namespace noteDetailDetail {

double detailNowMs() { return double(QDateTime::currentMSecsSinceEpoch()); }

QFont detailTitleFont() {
    QFont f = Theme::font(Theme::Face::display, 15, 600);
    f.setLetterSpacing(QFont::AbsoluteSpacing, -0.15 * spec(Theme::skin()).fonts.tracking);
    return f;
}
QFont metaFont() { return Theme::font(Theme::Face::text, 12, 500); }
QFont bodyFont() { return Theme::font(Theme::Face::text, 13, 400); }

// Gives the widget's text a token's colour in its scheme, now and at every change between
// light and dark: the note view is not rebuilt then, and a colour kept from the other scheme
// would leave dark text on a dark ground.
void inkFollows(QWidget* widget, QPalette::ColorRole role, const QString& token) {
    const auto apply = [widget, role, token] {
        QPalette pal = widget->palette();
        pal.setColor(role, TokenStyle::resolved(token, tileScheme(widget)));
        widget->setPalette(pal);
    };
    apply();
    QObject::connect(&ThemeController::shared(), &ThemeController::currentChanged, widget, apply);
}

QLabel* mutedLine(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(bodyFont());
    inkFollows(label, QPalette::WindowText, QStringLiteral("muted-deep"));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
}

} // namespace noteDetailDetail

using namespace noteDetailDetail;

// The title and the line under it: where the note lives and how old it is.
class NoteDetailTitle : public QWidget {
public:
    explicit NoteDetailTitle(QWidget* parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void set(const QString& title, bool voice, const QString& place) {
        if (title == title_ && voice == voice_ && place == place_) return;
        title_ = title;
        voice_ = voice;
        place_ = place;
        setAccessibleName(title);
        update();
    }
    const QString& title() const { return title_; }
    QSize sizeHint() const override {
        return QSize(120, int(std::ceil(QFontMetricsF(detailTitleFont()).height() + 1 + QFontMetricsF(metaFont()).height())));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeName scheme = tileScheme(this);
        const QFontMetricsF tm(detailTitleFont()), mm(metaFont());
        p.setFont(detailTitleFont());
        p.setPen(TokenStyle::resolved(QStringLiteral("ink"), scheme));
        p.drawText(QPointF(0, tm.ascent()), tm.elidedText(title_, Qt::ElideRight, width()));
        double x = 0;
        const double baseline = tm.height() + 1 + mm.ascent();
        p.setFont(metaFont());
        if (voice_) {
            const QColor blue = TokenStyle::resolved(QStringLiteral("ink-blue"), scheme);
            SymbolIcons::paint(p, QRectF(0, baseline - 9, 10, 10), QStringLiteral("waveform"), blue);
            x = 14;
            const QString said = QStringLiteral("Said out loud");
            p.setPen(blue);
            p.drawText(QPointF(x, baseline), said);
            x += mm.horizontalAdvance(said);
            p.setPen(TokenStyle::resolved(QStringLiteral("muted-deep"), scheme));
            p.drawText(QPointF(x, baseline), QStringLiteral(" · "));
            x += mm.horizontalAdvance(QStringLiteral(" · "));
        }
        p.setPen(TokenStyle::resolved(QStringLiteral("muted-deep"), scheme));
        p.drawText(QPointF(x, baseline), mm.elidedText(place_, Qt::ElideRight, std::max(0.0, width() - x)));
    }

private:
    QString title_, place_;
    bool voice_ = false;
};

namespace noteDetailDetail {

// The editor's ground: a "field" card with a near shadow and a ring in the tile's ink while
// the editor has the keyboard.
class EditorBox : public QWidget {
public:
    EditorBox(QTextEdit* editor, QWidget* parent) : QWidget(parent), editor_(editor) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->addWidget(editor);
        ring_ = new KitTween(this, 0);
        editor->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == editor_ && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut))
            ring_->animate(e->type() == QEvent::FocusIn ? 1 : 0, kitMotion(Motion::snappy()));
        // Made shorter (a message box came in under it), the editor keeps the line the user
        // types on in view, once its new height is laid out.
        if (watched == editor_ && e->type() == QEvent::Resize)
            QMetaObject::invokeMethod(editor_, [editor = QPointer<QTextEdit>(editor_)] {
                if (editor) editor->ensureCursorVisible();
            }, Qt::QueuedConnection);
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeName scheme = tileScheme(this);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
        paintThemeShadow(p, shape, QStringLiteral("sh-near"), scheme);
        p.fillPath(shape, TokenStyle::resolved(QStringLiteral("field"), scheme));
        const double ring = std::clamp(ring_->value(), 0.0, 1.0);
        if (ring > 0) {
            QColor c = TileEnvironment::ink(this).resolve(scheme);
            c.setAlphaF(c.alphaF() * 0.35f * float(ring));
            QPainterPath inner;
            inner.addRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 11, 11);
            p.setPen(QPen(c, 2));
            p.setBrush(Qt::NoBrush);
            p.drawPath(inner);
        }
    }

private:
    QTextEdit* editor_;
    KitTween* ring_;
};

// The pink box of the controller's message, with the conflict's answers.
class NoteMessageBox : public QWidget {
public:
    NoteMessageBox(const NotesController::Message& m, NotesController& notes, QWidget* parent) : QWidget(parent) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 8, 12, 8);
        column->setSpacing(4);
        label_ = new QLabel(m.text, this);
        label_->setWordWrap(true);
        label_->setFont(bodyFont());
        inkFollows(label_, QPalette::WindowText, QStringLiteral("ink-pink"));
        column->addWidget(label_);
        if (m.theirs || m.mine) {
            // The answers wrap onto a second line in a narrow tile rather than run past its edge.
            auto* answers = new QWidget(this);
            auto* row = new FlowLayout(8, false, answers);
            const auto add = [&](const QString& label, std::function<void()> act) {
                auto* button = new PindleButton(label, {}, PindleButton::Kind::ghost, true, std::move(act), this);
                row->addWidget(button);
                buttons_ << button->text();
                if (!first_) first_ = button;
            };
            if (m.theirs) add(QStringLiteral("Show theirs"), [&notes] { notes.showTheirs(); });
            if (m.mine) add(QStringLiteral("Save mine as a copy"), [&notes] { notes.saveMineAsCopy(); });
            // Out of the editor the user's text lives only here: dropping it is an answer of its own.
            if (m.mine && !notes.editing()) add(QStringLiteral("Throw mine away"), [&notes] { notes.throwMineAway(); });
            column->addWidget(answers);
        }
        // Their text shown, the user's own is kept only here: it is shown under its answers,
        // so it is read before it is saved as a copy or thrown away (the box scrolls).
        if (m.mine && !m.theirs && !notes.editing()) {
            mine_ = new QLabel(*m.mine, this);
            mine_->setObjectName(QStringLiteral("vetra-note-mine"));
            mine_->setWordWrap(true);
            mine_->setFont(bodyFont());
            mine_->setTextFormat(Qt::PlainText);
            mine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
            mine_->setAccessibleName(QStringLiteral("Yours"));
            inkFollows(mine_, QPalette::WindowText, QStringLiteral("ink"));
            column->addWidget(mine_);
        }
        setAccessibleName(m.text);
    }
    QString text() const { return label_->text(); }
    // The user's own text shown in the box, if it is.
    QLabel* mine() const { return mine_; }
    const QStringList& buttons() const { return buttons_; }
    QWidget* firstAnswer() const { return first_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 12, 12);
        p.fillPath(shape, TokenStyle::resolved(QStringLiteral("tint-pink"), tileScheme(this)));
    }

private:
    QLabel* label_;
    QLabel* mine_ = nullptr;
    QStringList buttons_;
    QWidget* first_ = nullptr;
};

// The message box's own scroller: as tall as the box wants at its width while the note view
// has room, shorter (the box scrolls) where the editor beside it would lose its lines.
class MessageScroll : public QScrollArea {
public:
    explicit MessageScroll(QWidget* parent) : QScrollArea(parent) {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFocusPolicy(Qt::NoFocus);
        setAutoFillBackground(false);
        viewport()->setAutoFillBackground(false);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    QSize sizeHint() const override {
        QWidget* box = widget();
        if (!box) return {0, 0};
        const int w = viewport()->width() > 0 ? viewport()->width() : box->sizeHint().width();
        const int h = box->hasHeightForWidth() ? box->heightForWidth(w) : box->sizeHint().height();
        return {w, h};
    }
    QSize minimumSizeHint() const override {
        // Its first line shows whatever the editor needs.
        return {0, std::min(sizeHint().height(), int(std::ceil(QFontMetricsF(bodyFont()).lineSpacing())) + 16)};
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        const int was = e->oldSize().width();
        QScrollArea::resizeEvent(e);
        // The box's height follows its width: a new width asks the column again.
        if (was != e->size().width()) updateGeometry();
    }
};

// The lines the editor keeps on screen whatever stands under it.
constexpr int editorLines = 3;

} // namespace noteDetailDetail

NoteDetail::NoteDetail(NotesController& notes, QWidget* parent) : QWidget(parent), notes_(notes) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    buildHeader();
    content_ = new QWidget(this);
    auto* contentLayout = new QVBoxLayout(content_);
    contentLayout->setContentsMargins(0, 10, 0, 0);
    contentLayout->setSpacing(0);
    column_->addWidget(content_, 1);
    message_ = new QWidget(this);
    auto* messageLayout = new QVBoxLayout(message_);
    messageLayout->setContentsMargins(0, 8, 0, 0);
    messageScroll_ = new MessageScroll(message_);
    messageLayout->addWidget(messageScroll_);
    column_->addWidget(message_);
    foot_ = new QWidget(this);
    auto* footLayout = new QHBoxLayout(foot_);
    footLayout->setContentsMargins(0, 10, 0, 0);
    footLayout->setSpacing(8);
    column_->addWidget(foot_);
    connect(&notes_, &NotesController::changed, this, &NoteDetail::refresh);
    connect(&notes_, &NotesController::answerWanted, this, [this] {
        auto* box = dynamic_cast<NoteMessageBox*>(messageScroll_->widget());
        QWidget* answer = box ? box->firstAnswer() : nullptr;
        if (!answer || !answer->isVisible()) return;
        // By the keys, so the answer shows it has them; the box scrolls to it.
        const bool held = editor_ && KitKeyboard::holds(editor_);
        answer->setFocus(Qt::ShortcutFocusReason);
        if (held) KitKeyboard::take(answer);
        messageScroll_->ensureWidgetVisible(answer, 0, 4);
    });
    refresh();
}

QString NoteDetail::placeLine(const NotesController::OpenNote& open, const QString& vaultName, double now) {
    QString place = open.folder;
    if (open.kind == NoteRow::Kind::vault) {
        QStringList parts;
        if (!vaultName.isEmpty()) parts << vaultName;
        if (!open.folder.isEmpty()) parts << open.folder;
        place = parts.join(QStringLiteral(" / "));
    }
    return place + QStringLiteral(" · ") + NotesModel::whenWords(open.at, now, LocalCal::current());
}

void NoteDetail::buildHeader() {
    header_ = new QWidget(this);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new IconButton(QStringLiteral("chevron.left"), QStringLiteral("Back (Esc)"), false, 30, std::nullopt,
                                  [this] { notes_.closeNote(); }, header_));
    title_ = new NoteDetailTitle(header_);
    row->addWidget(title_, 1);
    column_->addWidget(header_);
}

void NoteDetail::refresh() {
    const auto& open = notes_.open();
    if (!open) return;
    // Header.
    title_->set(open->title, open->via == QLatin1String("voice"), placeLine(*open, notes_.vaultName(), detailNowMs()));
    const bool pinned = notes_.pins().contains(open->key);
    const QString pinKey = open->key + (pinned ? QStringLiteral("#pinned") : QString());
    if (pinKey != headerKey_) {
        headerKey_ = pinKey;
        if (pin_) {
            // Perhaps inside its own click: it goes once the click is over.
            pin_->hide();
            pin_->setParent(nullptr);
            pin_->deleteLater();
        }
        const QString key = open->key;
        pin_ = new IconButton(pinned ? QStringLiteral("pin.fill") : QStringLiteral("pin"),
                              pinned ? QStringLiteral("Unpin (P)") : QStringLiteral("Pin (P)"), pinned, 30,
                              IconButton::Tint{QStringLiteral("tint-pink"), QStringLiteral("ink-pink")},
                              [this, key] { notes_.togglePin(key); }, header_);
        static_cast<QHBoxLayout*>(header_->layout())->addWidget(pin_);
    }
    buildContent();
    buildMessage();
    buildFoot();
}

void NoteDetail::buildContent() {
    const auto& open = *notes_.open();
    QString kind;
    QString key;
    if (notes_.editing()) {
        kind = QStringLiteral("editor");
        key = kind + open.key;
    } else {
        if (open.kind == NoteRow::Kind::vault && !open.readable && !notes_.message())
            kind = QStringLiteral("opening");
        else
            kind = QStringLiteral("note");
        key = kind + open.key + u'\n' + open.title + u'\n' + open.body;
    }
    if (key == contentKey_) {
        if (editor_ && !settingEditor_ && editor_->toPlainText() != notes_.editorText()) {
            // Text put in from outside the editor keeps the caret where the user had it (at
            // the end when it was there), not at the start where a new text puts it.
            const QTextCursor was = editor_->textCursor();
            const bool atEnd = was.atEnd();
            const int at = was.position();
            settingEditor_ = true;
            editor_->setPlainText(notes_.editorText());
            QTextCursor caret(editor_->document());
            caret.movePosition(QTextCursor::End);
            if (!atEnd) caret.setPosition(std::min(at, caret.position()));
            editor_->setTextCursor(caret);
            settingEditor_ = false;
        }
        return;
    }
    contentKey_ = key;
    contentKind_ = kind;
    auto* layout = static_cast<QVBoxLayout*>(content_->layout());
    clearLayout(layout);
    reader_ = nullptr;
    editor_ = nullptr;
    if (kind == QLatin1String("editor")) {
        editor_ = new QTextEdit;
        editor_->setAcceptRichText(false);
        editor_->setFrameShape(QFrame::NoFrame);
        // A thin thumb in the ink, without the desktop style's track and arrow buttons, so a
        // long note still shows there is more below.
        editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The editor keeps its first lines on screen beside the message box, whose answers
        // scroll when the tile is short: the text the box speaks of is read and edited there.
        editor_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        editor_->setFont(bodyFont());
        {
            const QFontMetricsF fm(bodyFont());
            const double line = fm.lineSpacing() + 3;
            editor_->setMinimumHeight(int(std::ceil(editorLines * line + 2 * editor_->document()->documentMargin())) + 2);
        }
        editor_->setAttribute(Qt::WA_TranslucentBackground);
        editor_->viewport()->setAutoFillBackground(false);
        QPalette pal = editor_->palette();
        pal.setColor(QPalette::Base, Qt::transparent);
        editor_->setPalette(pal);
        QTextEdit* editor = editor_;
        const auto paintInk = [editor] {
            const QColor ink = TokenStyle::resolved(QStringLiteral("ink"), tileScheme(editor));
            QPalette p = editor->palette();
            p.setColor(QPalette::Text, ink);
            editor->setPalette(p);
            SetupKit::styleScrollBar(editor->verticalScrollBar(), ink,
                                     {.width = 6, .endInset = 2, .sideInset = 0, .alpha = 70, .minHandle = 24});
        };
        editor_->setAccessibleName(QStringLiteral("Edit ") + open.title);
        settingEditor_ = true;
        editor_->setPlainText(notes_.editorText());
        QTextCursor all(editor_->document());
        all.select(QTextCursor::Document);
        QTextBlockFormat spaced;
        spaced.setLineHeight(3, QTextBlockFormat::LineDistanceHeight);
        all.mergeBlockFormat(spaced);
        editor_->moveCursor(QTextCursor::End);
        settingEditor_ = false;
        editor_->installEventFilter(this);
        KitKeyboard::watch(editor_);
        connect(editor_, &QTextEdit::textChanged, this, [this] {
            if (settingEditor_ || !editor_) return;
            notes_.setEditorText(editor_->toPlainText());
            // Typing after a first Escape withdraws the warning.
            if (notes_.armedDiscard()) {
                notes_.setArmedDiscard(false);
                notes_.setMessage(std::nullopt);
            }
        });
        layout->addWidget(new EditorBox(editor_, content_), 1);
        // In its place, so a night card's scheme is the one read.
        paintInk();
        connect(&ThemeController::shared(), &ThemeController::currentChanged, editor_, paintInk);
        editor_->setFocus();
        KitKeyboard::take(editor_);
        return;
    }
    if (kind == QLatin1String("note")) {
        // Each block's runs are parsed when it comes into view, so a long note opens at once.
        const auto trimmed = NotesModel::withoutTitle(open.body, open.title);
        auto outline = Markdown::outline(trimmed.text);
        if (outline.empty()) {
            contentKind_ = kind = QStringLiteral("nothing");
        } else {
            auto* scroll = new TileScroll(8, content_);
            // Three lines of the note stay on screen whatever the message box under it holds;
            // the box scrolls instead.
            scroll->setMinimumHeight(int(std::ceil(editorLines * QFontMetricsF(bodyFont()).lineSpacing())) + 16);
            reader_ = new MarkdownView(std::move(outline), trimmed.offset,
                                       [this](const QString& name) { return notes_.obsidianLink(name); },
                                       [this](int line) { notes_.tick(line); });
            scroll->addRow(reader_);
            layout->addWidget(scroll, 1);
            return;
        }
    }
    layout->addWidget(mutedLine(kind == QLatin1String("opening") ? QStringLiteral("Opening")
                                                                  : QStringLiteral("Nothing written yet."),
                                content_));
    layout->addStretch(1);
}

void NoteDetail::buildMessage() {
    const auto& m = notes_.message();
    QString key;
    if (m) key = m->text + u'\n' + (m->theirs ? QStringLiteral("theirs") : QString()) + (m->mine ? QStringLiteral("mine") : QString()) +
                 (notes_.editing() ? QStringLiteral("editing") : QString());
    if (key == messageKey_) return;
    messageKey_ = key;
    // An answer of the box had the keys: the box that follows it (the kept text's answers
    // after "Show theirs") takes them on, rather than the header's first control.
    QWidget* focused = QApplication::focusWidget();
    const bool onAnswer = answering();
    const bool answerHeld = onAnswer && KitKeyboard::holds(focused);
    const Qt::FocusReason answerBy = onAnswer && FocusRing::ringed() == focused ? Qt::TabFocusReason : Qt::OtherFocusReason;
    if (QWidget* was = messageScroll_->takeWidget()) {
        // Out of the way first: the focus it gives up stays in the note view.
        if (onAnswer) setFocus(Qt::OtherFocusReason);
        was->hide();
        was->deleteLater();
    }
    message_->setVisible(m.has_value());
    if (!m) return;
    auto* box = new NoteMessageBox(*m, notes_, messageScroll_);
    messageScroll_->setWidget(box);
    SetupKit::styleScrollBar(messageScroll_->verticalScrollBar(),
                             TokenStyle::resolved(QStringLiteral("ink-pink"), tileScheme(this)),
                             {.width = 6, .endInset = 2, .sideInset = 0, .alpha = 90, .minHandle = 16});
    box->setAutoFillBackground(false); // the scroll area turns it on
    messageScroll_->updateGeometry();
    if (onAnswer) {
        QWidget* answer = box->firstAnswer();
        QWidget* to = answer ? answer : static_cast<QWidget*>(this);
        if (answerHeld) KitKeyboard::take(to);
        to->setFocus(answerBy);
        if (answer) messageScroll_->ensureWidgetVisible(answer, 0, 4);
    }
    if (kitSwap() != KitSwap::instant && isVisible()) {
        // Comes in with a fade (the kit's way for content that appears).
        auto* fade = new QGraphicsOpacityEffect(box);
        fade->setOpacity(0);
        box->setGraphicsEffect(fade);
        auto* in = new QPropertyAnimation(fade, "opacity", box);
        in->setDuration(Motion::fade().lengthMs());
        in->setEasingCurve(Motion::fade().easing());
        in->setEndValue(1.0);
        connect(in, &QPropertyAnimation::finished, box, [box] { box->setGraphicsEffect(nullptr); });
        in->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void NoteDetail::buildFoot() {
    const auto& open = *notes_.open();
    const auto draft = notes_.currentDraft();
    const bool editing = notes_.editing();
    const bool canEdit = open.readable;
    const bool obsidian = open.kind == NoteRow::Kind::vault && open.obsidianUrl.has_value();
    const bool toVault = open.kind == NoteRow::Kind::draft && draft && notes_.vaultConnected() &&
                         draft->by != QLatin1String("Web");
    const bool trash = open.kind == NoteRow::Kind::draft;
    // While a conflict holds the text in the editor, its answers are the ways on: a Save would
    // meet the same conflict, and nothing typed may be cancelled away. While it holds a text
    // beside an editor of another (theirs, shown), the editor saves, and is not cancelled
    // either, which would take the kept text's place in the box.
    const bool keptText = notes_.editingKeptText();
    const bool kept = editing && notes_.keepsMine();
    const QString key = QStringLiteral("%1%2%3%4%5%6%7").arg(editing).arg(canEdit).arg(obsidian).arg(toVault).arg(trash)
                            .arg(kept).arg(keptText) +
                        open.obsidianUrl.value_or(QString());
    if (key == footKey_) return;
    footKey_ = key;
    auto* row = static_cast<QHBoxLayout*>(foot_->layout());
    clearLayout(row);
    const auto add = [&](PindleButton* b, const QString& tip) {
        if (!tip.isEmpty()) b->setToolTip(tip);
        row->addWidget(b);
    };
    foot_->setVisible(!keptText);
    if (editing) {
        if (keptText) return;
        add(new PindleButton(QStringLiteral("Save"), QStringLiteral("checkmark"), PindleButton::Kind::primary, true,
                             [this] { notes_.saveEdit(); }, foot_),
            QStringLiteral("Save (Ctrl S)"));
        // Cancel with changes first warns, as Escape does: edited text is never dropped at once.
        if (!kept)
            add(new PindleButton(QStringLiteral("Cancel"), {}, PindleButton::Kind::ghost, true,
                                 [this] { notes_.editorEscape(); }, foot_),
                QStringLiteral("Cancel (Esc)"));
        row->addStretch(1);
        return;
    }
    if (canEdit)
        add(new PindleButton(QStringLiteral("Edit"), QStringLiteral("pencil"), PindleButton::Kind::primary, true,
                             [this] { notes_.startEditing(); }, foot_),
            QStringLiteral("Edit (E)"));
    if (obsidian) {
        add(new PindleButton(QStringLiteral("Obsidian"), QStringLiteral("arrow.up.right"), PindleButton::Kind::soft, true,
                             [this] { notes_.openInObsidian(); }, foot_),
            QStringLiteral("Open in Obsidian (O)"));
    }
    if (toVault)
        add(new PindleButton(QStringLiteral("Save to vault"), QStringLiteral("tray.and.arrow.down.fill"),
                             PindleButton::Kind::soft, true, [this] { notes_.draftToVault(); }, foot_),
            {});
    row->addStretch(1);
    if (trash)
        row->addWidget(new IconButton(QStringLiteral("trash"), QStringLiteral("Delete"), false, 28,
                                      IconButton::Tint{QStringLiteral("tint-pink"), QStringLiteral("ink-pink")},
                                      [this] { notes_.deleteDraft(); }, foot_));
}

QStringList NoteDetail::footTitles() const {
    QStringList out;
    for (QObject* child : foot_->children()) {
        if (auto* b = qobject_cast<PindleButton*>(child)) out << b->text();
        else if (auto* i = qobject_cast<IconButton*>(child)) out << i->toolTip();
    }
    return out;
}

std::optional<QString> NoteDetail::messageText() const {
    if (auto* box = dynamic_cast<NoteMessageBox*>(messageScroll_->widget())) return box->text();
    return std::nullopt;
}

bool NoteDetail::answering() const {
    const QWidget* focused = QApplication::focusWidget();
    return focused && messageScroll_->widget() && messageScroll_->widget()->isAncestorOf(focused);
}

QStringList NoteDetail::messageButtons() const {
    if (auto* box = dynamic_cast<NoteMessageBox*>(messageScroll_->widget())) return box->buttons();
    return {};
}

QString NoteDetail::titleText() const { return title_->title(); }

void NoteDetail::keyPressEvent(QKeyEvent* e) {
    if (notes_.editing() && e->matches(QKeySequence::Save)) {
        notes_.saveEdit();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool NoteDetail::eventFilter(QObject* watched, QEvent* e) {
    if (watched == editor_ && e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Escape) {
            notes_.editorEscape();
            return true;
        }
        if (key->matches(QKeySequence::Save)) {
            notes_.saveEdit();
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

} // namespace vetra
