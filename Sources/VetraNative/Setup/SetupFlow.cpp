#include "VetraNative/Setup/SetupFlow.h"

#include "VetraNative/Platform/TopWindows.h"

#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Panel/FlowLayout.h"
#include "VetraNative/Panel/Kit/KitShadow.h"
#include "VetraNative/Setup/FlowPermissions.h"
#include "VetraNative/Setup/FlowScreens.h"
#include "VetraNative/Setup/FlowState.h"
#include "VetraNative/Setup/Permissions.h"
#include "VetraNative/Panel/Kit/SetupKit.h"
#include "VetraNative/Setup/SetupModel.h"
#include "VetraNative/Setup/SetupRowActions.h"
#include "VetraNative/Approve/ApproveSetup.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QEasingCurve>
#include <QGraphicsEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace vetra {

namespace {

QEasingCurve flowCurve() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.32, 0.72), QPointF(0, 1), QPointF(1, 1));
    return curve;
}

QLabel* text(const QString& words, Theme::Face face, double size, double weight, const QString& token, bool centred,
             QWidget* parent, double spacing = 0) {
    auto* label = new QLabel(words, parent);
    QFont f = Theme::font(face, size, weight);
    if (spacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    label->setFont(f);
    label->setWordWrap(true);
    label->setAlignment((centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, TokenStyle::resolved(token, ThemeController::scheme()));
    label->setPalette(pal);
    return label;
}

double tracking() { return spec(Theme::skin()).fonts.tracking; }

// The card's ground: "surface" with the "sh-1" shadow at the skin's tile radius.
class CardGround : public QWidget {
public:
    explicit CardGround(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double r = spec(Theme::skin()).radii.tile;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(12, 12, -12, -12), r, r);
        paintThemeShadow(p, shape, QStringLiteral("sh-1"), ThemeController::scheme());
        p.fillPath(shape, TokenStyle::resolved(QStringLiteral("surface"), ThemeController::scheme()));
    }
};

// The progress row: `total` capsules, the first `index` in "ink", the rest "wash-1".
class ProgressCapsules : public QWidget {
public:
    ProgressCapsules(Setup::Progress progress, QWidget* parent) : QWidget(parent), progress_(progress) {
        setFixedHeight(4);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int n = std::max(1, progress_.total);
        const double w = (width() - 4.0 * (n - 1)) / n;
        for (int i = 0; i < n; ++i) {
            QPainterPath c;
            c.addRoundedRect(QRectF(i * (w + 4), 0, w, 4), 2, 2);
            p.fillPath(c, TokenStyle::resolved(i < progress_.index ? QStringLiteral("ink") : QStringLiteral("wash-1"),
                                               ThemeController::scheme()));
        }
    }

private:
    Setup::Progress progress_;
};

// The privacy line of the ready step: a lock and one muted sentence.
class LockLine : public QWidget {
public:
    LockLine(QString words, QWidget* parent) : QWidget(parent), words_(std::move(words)) { setFixedHeight(20); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFont f = Theme::font(Theme::Face::text, 13, 400);
        const double w = QFontMetricsF(f).horizontalAdvance(words_) + 18;
        const double x = (width() - w) / 2;
        const QColor c = TokenStyle::resolved(QStringLiteral("muted"), ThemeController::scheme());
        SymbolIcons::paint(p, QRectF(x, 4, 12, 12), QStringLiteral("lock.fill"), c);
        p.setFont(f);
        p.setPen(c);
        p.drawText(QRectF(x + 18, 0, w, height()), Qt::AlignLeft | Qt::AlignVCenter, words_);
    }

private:
    QString words_;
};

// The lede: at most 440 points wide; on tall steps centred in the card.
QWidget* ledeBlock(QLabel* lede, bool centred, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    lede->setMaximumWidth(440);
    lede->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    if (centred) h->addStretch(1);
    h->addWidget(lede, 100);
    h->addStretch(1);
    return row;
}

QWidget* centredRow(const QList<QWidget*>& items, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    h->addStretch(1);
    for (QWidget* w : items) h->addWidget(w);
    h->addStretch(1);
    return row;
}

QWidget* recapBlock(const QString& title, const QStringList& entries, bool on, QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* v = new QVBoxLayout(block);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    v->addWidget(text(title, Theme::Face::text, 13, 500, QStringLiteral("muted"), true, block));
    auto* chips = new QWidget(block);
    auto* flow = new FlowLayout(8, true, chips);
    for (const QString& entry : entries) flow->addWidget(new SetupChip(entry, on, chips));
    v->addWidget(chips);
    return block;
}

} // namespace

QString SetupFlow::readyHeading(const Setup::FlowStep& step, qsizetype live) {
    return live > 0 ? step.title : QStringLiteral("Good to go.");
}

QString SetupFlow::readyLede(const Setup::FlowStep& step, qsizetype tested, qsizetype added) {
    if (tested + added == 0) return QStringLiteral("Nothing connected yet, and that is fine. ") + step.unlocks;
    const auto things = [](qsizetype n) {
        return n == 1 ? QStringLiteral("One thing") : QString::number(n) + QStringLiteral(" things");
    };
    // A row counts as tested once its test answered; a hook that was only written, or a
    // permission allowed, is added, and says no more than that.
    QString words;
    if (tested > 0 && added > 0)
        words = things(tested) + QStringLiteral(" connected and tested, ") + QString::number(added) +
                QStringLiteral(" added. ");
    else if (tested > 0)
        words = things(tested) + QStringLiteral(" connected and tested. ");
    else
        words = things(added) + QStringLiteral(" added. ");
    return words + step.unlocks;
}

QString SetupFlow::readyPrivacyLine(bool keyring) {
    return readyPrivacyLine(keyring ? Setup::KeyPlace::keyring : Setup::KeyPlace::memory);
}

QString SetupFlow::readyPrivacyLine(Setup::KeyPlace place) {
    switch (place) {
    case Setup::KeyPlace::keyring:
        return QStringLiteral("Everything stays on this computer. Keys in your keyring.");
    case Setup::KeyPlace::nowhere:
        return QStringLiteral("Everything stays on this computer. The keyring has no place for keys yet.");
    case Setup::KeyPlace::newKeyring:
        return QStringLiteral("Everything stays on this computer. Keys go into a keyring the first save makes.");
    case Setup::KeyPlace::memory:
        break;
    }
    return QStringLiteral("Everything stays on this computer. Keys only in memory.");
}

QStringList SetupFlow::readyLive(const Setup::Recap& recap, bool musicBars, const QStringList& approvals) {
    QStringList live = recap.live;
    if (musicBars) live.append(QStringLiteral("Music bars"));
    for (const QString& agent : approvals) live.append(agent + QStringLiteral(" approvals"));
    return live;
}

namespace {

// The step content's fade. Qt opens no painter for an effect drawn inside another effect, so
// the effects of the content's own widgets (a button's shadow) would draw nothing and only
// complain: while the content fades they are off, and once it is whole the fade itself is off,
// the content drawn straight and their effects on again.
class ContentFade : public QGraphicsOpacityEffect {
public:
    ContentFade(QWidget* content, QObject* parent) : QGraphicsOpacityEffect(parent), content_(content) {}

    void setWhole(bool whole) {
        setEnabled(!whole);
        if (!whole) return;
        for (const QPointer<QGraphicsEffect>& effect : std::as_const(quieted_))
            if (effect) effect->setEnabled(true);
        quieted_.clear();
    }

protected:
    void draw(QPainter* painter) override {
        // A step built while the content fades brings effects of its own: each frame looks.
        if (content_)
            for (QWidget* w : content_->findChildren<QWidget*>())
                if (QGraphicsEffect* effect = w->graphicsEffect(); effect && effect->isEnabled()) {
                    effect->setEnabled(false);
                    quieted_.append(effect);
                }
        QGraphicsOpacityEffect::draw(painter);
    }

private:
    QPointer<QWidget> content_;
    QList<QPointer<QGraphicsEffect>> quieted_;
};

} // namespace

SetupFlow::SetupFlow(FlowState& flow, SetupModel& m, ApproveSetup& approve, QWidget* parent)
    : QWidget(parent), flow_(flow), m_(m), approve_(approve), audio_(new AudioAccess(&flow.permissions(), this)),
      shown_(flow.current()) {
    card_ = new CardGround(this);
    // The step's content lies over the ground as a sibling, so the two fade apart without
    // nesting opacity effects (a nested effect does not render).
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->viewport()->setAutoFillBackground(false);
    mascot_ = new SetupMascot(flow_.mood(), 150, this);
    fade_ = new QGraphicsOpacityEffect(this);
    fade_->setOpacity(0);
    card_->setGraphicsEffect(fade_);
    contentFade_ = new ContentFade(scroll_, this);
    contentFade_->setOpacity(0);
    scroll_->setGraphicsEffect(contentFade_);

    enter_ = new QVariantAnimation(this);
    enter_->setEasingCurve(flowCurve());
    QObject::connect(enter_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        phase_ = v.toDouble();
        place();
    });
    stepIn_ = new QVariantAnimation(this);
    stepIn_->setEasingCurve(flowCurve());
    stepIn_->setDuration(FlowState::stepMs);
    QObject::connect(stepIn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        rise_ = v.toDouble();
        place();
    });

    QObject::connect(&flow_, &FlowState::changed, this, [this] {
        mascot_->setMood(flow_.mood());
        if (perch_) placeMascot();
        const double target = flow_.leaving() ? 2 : flow_.arrived() ? 1 : 0;
        if (target != phase_ && enter_->endValue().toDouble() != target) {
            enter_->stop();
            enter_->setStartValue(phase_);
            enter_->setEndValue(target);
            enter_->setDuration(flow_.leaving() ? FlowState::leaveMs : 480);
            enter_->start();
        }
        if (flow_.current() != shown_) {
            shown_ = flow_.current();
            topFrom_ = top_;
            rebuild();
            stepIn_->stop();
            stepIn_->setStartValue(0.0);
            stepIn_->setEndValue(1.0);
            stepIn_->start();
        } else {
            refreshFooter();
        }
    });
    QObject::connect(&m_, &SetupModel::changed, this, [this] {
        if (flow_.current() == Setup::FlowStepId::ready) rebuild();
        else refreshFooter();
        // The keyring's answer on where a save goes comes with the connections' first load.
        sayWhereKeysGo();
    });
    QObject::connect(&flow_.permissions(), &Permissions::statesChanged, this, &SetupFlow::refreshFooter);
    QObject::connect(&flow_.permissions(), &Permissions::askingChanged, this, &SetupFlow::refreshFooter);
    QObject::connect(&ThemeController::shared(), &ThemeController::styleKeyChanged, this, &SetupFlow::rebuild);
    QObject::connect(&ThemeController::shared(), &ThemeController::currentChanged, this, &SetupFlow::rebuild);
    rebuild();
}

void SetupFlow::rebuild() {
    // A thin bar in the theme's muted ink, drawn only when the step is taller than the card.
    const QColor thumb = TokenStyle::resolved(QStringLiteral("muted"), ThemeController::scheme());
    SetupKit::styleScroll(scroll_, thumb, 14);
    const auto step = Setup::stepById(flow_.steps(), flow_.current());
    auto* content = new QWidget();
    auto* v = new QVBoxLayout(content);
    const double top = flow_.current() == Setup::FlowStepId::hello   ? 112
                       : flow_.current() == Setup::FlowStepId::ready ? 104
                                                                     : 76;
    // The room the mascot takes at the card's top stays out of the scrolled part: a long step
    // scrolls below the mascot, never under it.
    reserve_ = top - 16;
    v->setContentsMargins(32, 16, 32, 32);
    v->setSpacing(16);
    if (step) v->addWidget(screen(*step));
    scroll_->setWidget(content); // deletes the previous step's content
    content_ = content;
    builtOnce_ = true;
    place();
}

void SetupFlow::sayWhereKeysGo() {
    const Setup::KeyPlace place = SetupModel::keyPlace();
    if (keysLede_ && keysLede_->text() != Setup::permissionsUnlocks(place)) keysLede_->setText(Setup::permissionsUnlocks(place));
    if (permissionRows_) permissionRows_->setPrivacy(Setup::privacySentence(place));
}

void SetupFlow::refreshFooter() {
    if (!footer_) return;
    fillFooter();
}

QWidget* SetupFlow::screen(const Setup::FlowStep& step) {
    if (step.id == Setup::FlowStepId::ready) return ready(step);
    if (step.id == Setup::FlowStepId::hello) return hello(step);
    return connect(step);
}

QWidget* SetupFlow::hello(const Setup::FlowStep& step) {
    auto* s = new QWidget();
    auto* v = new QVBoxLayout(s);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(16);
    v->addWidget(text(QStringLiteral("Hello").toUpper(), Theme::Face::text, 13, 600, QStringLiteral("ink-blue"), true, s, 0.78));
    v->addWidget(text(step.title, Theme::Face::display, 32, 600, QStringLiteral("ink"), true, s, tracking() * -0.96));
    v->addWidget(ledeBlock(text(step.unlocks, Theme::Face::text, 15, 400, QStringLiteral("muted"), true, s), true, s));
    v->addWidget(centredRow({new SetupChip(QStringLiteral("Three quick steps"), false),
                             new SetupChip(QStringLiteral("Stays on this computer"), false),
                             new SetupChip(QStringLiteral("Skip anything"), false)},
                            s));
    QPointer<FlowState> flow(&flow_);
    auto* start = SetupKit::button(QStringLiteral("Get started"), SetupKit::ButtonKind::primary, true, [flow, step] {
        if (flow) flow->goNext(step);
    });
    auto* skip = SetupKit::button(QStringLiteral("Skip for now"), SetupKit::ButtonKind::ghost, true, [flow] {
        if (flow && !flow->moving() && !flow->finished()) flow->finale();
    });
    v->addSpacing(8);
    v->addWidget(centredRow({start, skip}, s));
    return s;
}

QWidget* SetupFlow::connect(const Setup::FlowStep& step) {
    auto* s = new QWidget();
    auto* v = new QVBoxLayout(s);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(16);
    if (const auto progress = Setup::essentialProgress(step.id)) {
        auto* head = new QWidget(s);
        auto* hv = new QVBoxLayout(head);
        hv->setContentsMargins(0, 0, 0, 0);
        hv->setSpacing(4);
        hv->addWidget(new ProgressCapsules(*progress, head));
        hv->addSpacing(8);
        hv->addWidget(text(QStringLiteral("Step %1 of %2").arg(progress->index).arg(progress->total).toUpper(),
                           Theme::Face::text, 13, 600, QStringLiteral("ink-blue"), false, head, 0.78));
        v->addWidget(head);
    }
    v->addWidget(text(step.title, Theme::Face::display, 32, 600, QStringLiteral("ink"), false, s, tracking() * -0.96));
    const bool keys = step.id == Setup::FlowStepId::permissions;
    QLabel* lede = text(keys ? Setup::permissionsUnlocks(SetupModel::keyPlace()) : step.unlocks, Theme::Face::text, 15,
                        400, QStringLiteral("muted"), false, s);
    v->addWidget(ledeBlock(lede, false, s));
    if (keys) keysLede_ = lede;
    if (keys)
        v->addWidget(permissionRows_ = new FlowPermissions(flow_.permissions(), SetupModel::privacySentence(), s));
    else if (step.id == Setup::FlowStepId::agents)
        v->addWidget(new FlowAgents(m_, approve_, s));
    else if (step.id == Setup::FlowStepId::music)
        v->addWidget(new FlowMusic(*audio_, s));
    else if (step.id == Setup::FlowStepId::shortcuts)
        v->addWidget(new FlowKeys(m_, s));
    else
        v->addWidget(rows(step));
    auto* footer = new QWidget(s);
    footer->setProperty("step", int(step.id));
    new QHBoxLayout(footer);
    footer->layout()->setContentsMargins(0, 8, 0, 0);
    footer->layout()->setSpacing(8);
    footer_ = footer;
    fillFooter();
    v->addWidget(footer);
    return s;
}

void SetupFlow::fillFooter() {
    auto* h = static_cast<QHBoxLayout*>(footer_->layout());
    while (QLayoutItem* item = h->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto step = Setup::stepById(flow_.steps(), Setup::FlowStepId(footer_->property("step").toInt()));
    if (!step) return;
    QPointer<FlowState> flow(&flow_);
    if (const auto prev = Setup::prevStepId(flow_.steps(), step->id)) {
        const Setup::FlowStepId to = *prev;
        h->addWidget(SetupKit::button(QStringLiteral("Back"), SetupKit::ButtonKind::ghost, true, [flow, to] {
            if (flow) flow->go(Setup::NextStep::to(to));
        }));
    }
    h->addStretch(1);
    if (!flow_.isWorking(*step)) {
        const Setup::FlowStep st = *step;
        h->addWidget(SetupKit::button(QStringLiteral("Skip"), SetupKit::ButtonKind::ghost, true, [flow, st] {
            if (flow) flow->goNext(st);
        }));
    }
    const FlowState::Action action = flow_.nextAction(*step);
    auto* primary = SetupKit::button(action.label, SetupKit::ButtonKind::primary, true, action.run);
    primary->setEnabled(!action.disabled);
    primary->setObjectName(QStringLiteral("primary"));
    h->addWidget(primary);
}

QWidget* SetupFlow::rows(const Setup::FlowStep& step) {
    auto* block = new QWidget();
    auto* v = new QVBoxLayout(block);
    v->setContentsMargins(0, 4, 0, 0);
    v->setSpacing(12);
    for (Setup::RowId row : step.rows) {
        auto* line = new QWidget(block);
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        h->addWidget(text(SetupRowActions::title(row, m_), Theme::Face::display, 15, 600, QStringLiteral("ink"), false,
                          line, tracking() * -0.15));
        h->addWidget(new StatePill(m_.status(row), line));
        h->addStretch(1);
        v->addWidget(line);
        auto* detail = text(m_.status(row).detail, Theme::Face::text, 13, 400, QStringLiteral("muted"), false, block);
        detail->setToolTip(m_.status(row).detail);
        v->addWidget(detail);
    }
    bool anyResult = false;
    for (Setup::RowId row : step.rows) anyResult = anyResult || m_.results().contains(Setup::rawValue(row));
    if ((step.rows.size() == 1 || step.anyRow) && !anyResult) {
        const Setup::RowStatus status = Setup::stepStatus(step, Setup::State{m_.connections(), m_.facts()});
        const QString token = status.state == Setup::RowState::error ? QStringLiteral("ink-pink")
                              : Setup::isWorking(status)              ? QStringLiteral("ink")
                                                                      : QStringLiteral("muted");
        auto* line = new QWidget(block);
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        h->addWidget(new StatePill(status, line), 0, Qt::AlignTop);
        h->addWidget(text(status.detail, Theme::Face::text, 13, 400, token, false, line), 1);
        v->addWidget(line);
    }
    return block;
}

QWidget* SetupFlow::ready(const Setup::FlowStep& step) {
    footer_ = nullptr;
    auto* s = new QWidget();
    auto* v = new QVBoxLayout(s);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(16);
    const Setup::Recap recap = Setup::recap(flow_.steps(), Setup::State{m_.connections(), m_.facts()});
    const bool bars = Setup::grantOf(flow_.permissions().states(), Setup::PermissionKind::audio) ==
                      Setup::PermissionGrant::granted;
    QStringList approvals;
    for (ApproveWire::Agent agent : FlowAgents::approvalAgents())
        if (approve_.state(agent) == ApproveSetup::State::on) approvals.append(QString::fromUtf8(ApproveWire::displayName(agent)));
    // The count is of everything the page lists as live, the hook added a step ago included.
    const QStringList live = readyLive(recap, bars, approvals);
    const qsizetype n = live.size();
    v->addWidget(text(QStringLiteral("Ready").toUpper(), Theme::Face::text, 13, 600, QStringLiteral("ink-blue"), true, s, 0.78));
    v->addWidget(text(readyHeading(step, n), Theme::Face::display, 32, 600, QStringLiteral("ink"), true, s,
                      tracking() * -0.96));
    const qsizetype tested = recap.live.size();
    v->addWidget(ledeBlock(text(readyLede(step, tested, n - tested), Theme::Face::text, 15, 400, QStringLiteral("muted"),
                                true, s),
                           true, s));
    if (!live.isEmpty()) v->addWidget(recapBlock(QStringLiteral("Live now"), live, true, s));
    if (!recap.later.isEmpty()) v->addWidget(recapBlock(QStringLiteral("For later"), recap.later, false, s));
    v->addWidget(new LockLine(readyPrivacyLine(SetupModel::keyPlace()), s));
    QPointer<FlowState> flow(&flow_);
    QList<QWidget*> buttons;
    buttons.append(SetupKit::button(Setup::primaryLabel(step, Setup::RowStatus{Setup::RowState::ready, QString()}),
                                    SetupKit::ButtonKind::primary, true, [flow] {
                                        if (flow && !flow->moving() && !flow->finished()) flow->finale();
                                    }));
    if (const auto prev = Setup::prevStepId(flow_.steps(), step.id)) {
        const Setup::FlowStepId to = *prev;
        buttons.append(SetupKit::button(QStringLiteral("Back"), SetupKit::ButtonKind::ghost, true, [flow, to] {
            if (flow) flow->go(Setup::NextStep::to(to));
        }));
    }
    v->addSpacing(8);
    v->addWidget(centredRow(buttons, s));
    return s;
}

void SetupFlow::place() {
    if (!card_) return;
    const double outW = std::max(0, width() - 48);
    const double cardW = std::min(640.0, outW);
    const double x = (width() - cardW) / 2;
    double natural = content_ ? content_->sizeHint().height() : 0;
    if (content_ && content_->layout() && content_->layout()->hasHeightForWidth())
        natural = content_->layout()->totalHeightForWidth(int(cardW));
    natural += reserve_;
    const double cardH = std::min(natural, double(height() - 80 - 24));
    // The card and the mascot above it stand in the middle of the window, never higher than
    // 80 from its top; a new step's card glides there as it rises.
    const double centred = std::max(80.0, std::floor((height() - cardH + mascotAbove) / 2));
    // The card takes its new step's height at once, so a taller one gliding from a shorter
    // one's top would run past the window's foot and be cut there: it glides no lower than
    // the top that keeps it, and the room of its ground, whole inside the window.
    const double lowest = std::max(centred, height() - 24 - cardH);
    const double top = rise_ < 1 ? std::min(topFrom_ + (centred - topFrom_) * rise_, lowest) : centred;
    top_ = top;
    // Arrival eases in from 10 points low; the finale rises 14 points; a new step rises 12.
    const double offset = phase_ <= 1 ? 10 * (1 - phase_) : -14 * (phase_ - 1);
    const double opacity = phase_ <= 1 ? phase_ : 2 - phase_;
    // The card's ground reaches 12 points past the content on every side, for its shadow.
    card_->setGeometry(int(x - 12), int(top + offset - 12), int(cardW + 24), int(cardH + 24));
    scroll_->setGeometry(int(x), int(top + reserve_ + offset + 12 * (1 - rise_)), int(cardW),
                         int(std::max(0.0, cardH - reserve_)));
    // A see-through window fades with its card, so a compositor's shadow round the window
    // fades too; the card is then drawn whole in it.
    cardShown_ = std::clamp(opacity, 0.0, 1.0);
    const double own = TopWindows::fade(window(), cardShown_);
    fade_->setOpacity(own);
    const double content = std::clamp(own * rise_, 0.0, 1.0);
    contentFade_->setOpacity(content);
    static_cast<ContentFade*>(contentFade_)->setWhole(content >= 1);
    // The mascot sits on the card's top edge; at the finale it shrinks and flies up.
    const bool tall = flow_.tall();
    const double restScale = tall ? 1.0 : 0.56;
    const double leave = std::clamp(phase_ - 1, 0.0, 1.0);
    const double s = restScale + (0.42 - restScale) * leave;
    const double size = 150 * s;
    const double lift = 58 + 300 * leave;
    mascot_->setFixedSize(int(size), int(size));
    const double cx = width() / 2.0;
    // Scaled about 0.4 of its height, then moved up so it perches on the card's top edge.
    const double cy = top + offset - lift + 150 * 0.4;
    mascotAt_ = QPoint(int(cx - size / 2), int(cy - size * 0.4));
    mascotShown_ = phase_ > 0.01 && phase_ < 1.99;
    placeMascot();
    if (onDrawn) onDrawn();
}

void SetupFlow::placeMascot() {
    if (!perch_) {
        mascot_->move(mascotAt_);
        mascot_->setVisible(mascotShown_);
        mascot_->raise();
        return;
    }
    mascot_->setVisible(true);
    const bool moved =
        TopWindows::fit(perch_, mascot_, mapToGlobal(mascotAt_),
                        TopWindows::pixelsOf(mascot_->picture(), QPoint(), TopWindows::coverage(perch_)));
    // The server shows the window's new place and outline at once, over the picture it held
    // (the last pose, carried along and cut by the new outline) until the window is painted
    // again: the new pose goes out with them, not a repaint later.
    if (moved && perch_->isVisible()) perch_->repaint();
    const bool shown = mascotShown_ && isVisible();
    if (shown == perch_->isVisible()) return;
    perch_->setVisible(shown);
    // Over the card it stands on.
    if (shown) perch_->raise();
}

void SetupFlow::setPerch(QWidget* perch) {
    if (perch == perch_) return;
    perch_ = perch;
    mascot_->setParent(perch ? perch : this);
    mascot_->move(0, 0);
    placeMascot();
}

void SetupFlow::followWindow() {
    placeMascot();
    if (perch_ && perch_->isVisible()) perch_->raise();
}

QRegion SetupFlow::drawn(int coverage, bool shadow) const {
    QRegion out;
    if (card_ && cardShown_ > 0) {
        // The ground reaches 12 points past the card on every side for its shadow.
        const double room = shadow ? 0 : 12;
        const QRectF ground = QRectF(card_->geometry()).adjusted(room, room, -room, -room);
        const double r = spec(Theme::skin()).radii.tile + 12 - room;
        QPainterPath shape;
        shape.addRoundedRect(ground, r, r);
        out += TopWindows::pixelsOf(shape, coverage);
    }
    if (!perch_ && mascotShown_) out += TopWindows::pixelsOf(mascot_->picture(), mascotAt_, coverage);
    return out;
}

void SetupFlow::resizeEvent(QResizeEvent*) { place(); }

} // namespace vetra
