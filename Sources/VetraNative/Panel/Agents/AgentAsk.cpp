#include "VetraNative/Panel/Agents/AgentAsk.h"

#include "VetraCore/Panel/PanelModel.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Sessions/HeldAsks.h"
#include "VetraCore/Support/Text.h"
#include "VetraNative/Approve/ApprovalPresenter.h"
#include "VetraNative/Approve/ApprovalService.h"
#include "VetraNative/Panel/Agents/AgentMotion.h"
#include "VetraNative/Panel/Agents/AgentParts.h"
#include "VetraNative/Panel/Agents/AgentTimeline.h"
#include "VetraNative/Panel/FlowLayout.h"
#include "VetraNative/Panel/Kit/AnswerGuard.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/HoldToConfirm.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QTimer>
#include <QVBoxLayout>

namespace vetra {

namespace {

constexpr double toastSeconds = 2.6;

// An option of a question: a chip that sends the user to the agent's terminal.
class OptionChip : public QAbstractButton {
public:
    OptionChip(const QString& text, QWidget* parent) : QAbstractButton(parent) {
        setText(text);
        setCursor(Qt::PointingHandCursor);
        press_ = new PressStyle(this);
    }
    QSize sizeHint() const override {
        return QSize(int(QFontMetricsF(font13()).horizontalAdvance(text()) + 28), 28);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeName scheme = ThemeController::scheme();
        press_->apply(p, QRectF(rect()));
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        p.fillPath(shape, TokenStyle::resolved(QStringLiteral("veil"), scheme));
        p.setFont(font13());
        p.setPen(TokenStyle::resolved(QStringLiteral("ink"), scheme));
        p.drawText(QRectF(rect()), Qt::AlignCenter, text());
    }

private:
    static QFont font13() { return Theme::font(Theme::Face::text, 13, 600); }
    PressStyle* press_;
};

// The header of the block: the symbol on a pink disc and the title.
class AskHeader : public QWidget {
public:
    AskHeader(const QString& symbol, const QString& title, QWidget* parent)
        : QWidget(parent), symbol_(symbol), title_(title) {
        setFixedHeight(24);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    const QString& title() const { return title_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeName scheme = ThemeController::scheme();
        p.setPen(Qt::NoPen);
        p.setBrush(TokenStyle::resolved(ApprovalPresenter::blockInk(), scheme));
        p.drawEllipse(QRectF(0, 0, 24, 24));
        paintSym(p, QRectF(0, 0, 24, 24), symbol_, 12, TokenStyle::resolved(QStringLiteral("on-accent"), scheme));
        p.setFont(Theme::font(Theme::Face::text, 13, 600));
        p.setPen(TokenStyle::resolved(ApprovalPresenter::blockInk(), scheme));
        p.drawText(QRectF(32, 0, width() - 32, 24), Qt::AlignLeft | Qt::AlignVCenter, title_);
    }

private:
    QString symbol_, title_;
};

} // namespace

AgentAsk::AgentAsk(const LiveSession& session, PanelModel& model, ApprovalService* approvals, TileContext& ctx,
                   QWidget* parent)
    : QWidget(parent), session_(session), model_(model), approvals_(approvals), ctx_(ctx) {
    box_ = new QVBoxLayout(this);
    box_->setContentsMargins(16, 16, 16, 16);
    box_->setSpacing(12);
    guard_ = new AnswerGuard(this);
    // The page gives no word when it scrolls or a plan opens: a look a tenth of a second,
    // only while a plan waits to be read.
    planLook_ = new QTimer(this);
    planLook_->setInterval(100);
    connect(planLook_, &QTimer::timeout, this, &AgentAsk::lookAtPlan);
    if (approvals_) connect(approvals_, &ApprovalService::queueChanged, this, &AgentAsk::bind);
    rebuild();
}

QString AgentAsk::host() const { return SessionLook::hostName(session_); }

QString AgentAsk::title() const { return ApprovalPresenter::blockTitle(kind_, session_.tool); }

QString AgentAsk::goneTitle() { return ApprovalPresenter::goneTitle(); }

bool AgentAsk::answerReady() const { return hold_ && hold_->isEnabled() && guard_->ready(); }

void AgentAsk::setSession(const LiveSession& session) {
    session_ = session;
    rebuild();
}

void AgentAsk::rebuild() {
    kind_ = AgentsLayout::ask(session_);
    // What the block shows; the same again keeps the controls (and a hold under way).
    QStringList key{QString::number(int(kind_)), title(), session_.id, rawValue(session_.agent), host(),
                    session_.plan.value_or(QString()), session_.call.value_or(QString())};
    if (session_.questions)
        for (const LiveQuestion& q : *session_.questions)
            key << q.text << q.options.value_or(QStringList()).join(QLatin1Char('\x1f'));
    const QString joined = key.join(QLatin1Char('\x1e'));
    if (joined == shownKey_ && (content_ || kind_ == AgentsLayout::Ask::none)) {
        bind();
        return;
    }
    shownKey_ = joined;
    const bool wasShown = !isHidden();
    const bool shows = kind_ != AgentsLayout::Ask::none;
    // The block comes and goes with the card transition while the open panel shows it.
    const bool animated = ctx_.panelOpen() && parentWidget() && parentWidget()->isVisible();
    if (leaving_) {
        leaving_->hide();
        leaving_->deleteLater();
    }
    if (content_) {
        // Disabled first, so a hold under way on the old controls is cancelled; deleted
        // later, as they may be the ones calling us. A block that goes keeps showing them,
        // dead, while it fades out.
        content_->setEnabled(false);
        if (!shows && wasShown && animated) {
            leaving_ = content_;
        } else {
            content_->hide();
            content_->deleteLater();
        }
    }
    content_ = nullptr;
    answered_ = false;
    hold_ = nullptr;
    deny_ = nullptr;
    call_ = nullptr;
    prose_ = nullptr;
    unread_ = nullptr;
    planRead_ = false;
    seenRows_ = QRegion();
    planLook_->stop();
    requestId_.reset();
    gone_ = false;
    if (!shows) {
        QPointer<AgentAsk> self(this);
        if (!wasShown || !leaving_ || !AgentMotion::play(this, AgentMotion::cardAway(), false, [self] {
                if (!self || !self->fadingOut_) return;
                self->fadingOut_ = false;
                if (self->leaving_) self->leaving_->deleteLater();
                self->setGraphicsEffect(nullptr);
                self->hide();
            })) {
            if (leaving_) leaving_->deleteLater();
            hide();
            return;
        }
        fadingOut_ = true;
        return;
    }
    if (!wasShown || fadingOut_) {
        fadingOut_ = false;
        show();
        if (animated)
            AgentMotion::play(this, AgentMotion::cardAway(), true);
        else
            setGraphicsEffect(nullptr);
    }

    content_ = new QWidget(this);
    auto* v = new QVBoxLayout(content_);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    const QString symbol = kind_ == AgentsLayout::Ask::questions ? QStringLiteral("questionmark.bubble.fill")
                           : kind_ == AgentsLayout::Ask::plan    ? QStringLiteral("list.bullet.clipboard.fill")
                                                                 : ToolGlyph::name(session_.tool);
    v->addWidget(new AskHeader(symbol, title(), content_));
    auto terminalButton = [this](const QString& title, PindleButton::Kind kind) {
        return new PindleButton(title, QStringLiteral("arrow.up.forward.app"), kind, false, [this] { goToTerminal(); },
                                content_);
    };

    if (kind_ == AgentsLayout::Ask::questions) {
        QFont qf = Theme::font(Theme::Face::display, 18, 600);
        qf.setLetterSpacing(QFont::AbsoluteSpacing, -0.36 * spec(Theme::skin()).fonts.tracking);
        for (const LiveQuestion& q : *session_.questions) {
            auto* one = new QWidget(content_);
            auto* qv = new QVBoxLayout(one);
            qv->setContentsMargins(0, 0, 0, 0);
            qv->setSpacing(10);
            // The agent's words, revealed line by line as every view draws them.
            qv->addWidget(new Paragraph(Text::revealedLines(q.text).join(QLatin1Char('\n')), qf, QStringLiteral("ink"), 0, one));
            if (q.options && !q.options->isEmpty()) {
                auto* flowBox = new QWidget(one);
                auto* flow = new FlowLayout(8, false, flowBox);
                for (const QString& option : *q.options) {
                    auto* chip = new OptionChip(Text::isolated(option), flowBox);
                    chip->setToolTip(QStringLiteral("Answer in ") + host());
                    connect(chip, &QAbstractButton::clicked, this, [this] { goToTerminal(); });
                    flow->addWidget(chip);
                }
                qv->addWidget(flowBox);
            }
            v->addWidget(one);
        }
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(terminalButton(QStringLiteral("Answer in ") + host(), PindleButton::Kind::primary));
        row->addStretch(1);
        v->addLayout(row);
    } else {
        if (kind_ == AgentsLayout::Ask::plan && session_.plan) {
            prose_ = new Prose(Text::revealedLines(*session_.plan).join(QLatin1Char('\n')), 6, content_);
            v->addWidget(prose_);
        }
        if (kind_ == AgentsLayout::Ask::approval) {
            call_ = new MonoChip(ApprovalPresenter::blockCall(askedText(), session_.call), 4, content_);
            call_->setHidden(call_->text().isEmpty());
            v->addWidget(call_);
        }
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        if (AgentsLayout::answersHere(session_.agent)) {
            row->addWidget(terminalButton(QStringLiteral("Open ") + host(), PindleButton::Kind::ghost));
            row->addStretch(1);
            deny_ = new PindleButton(QStringLiteral("Deny"), QString(), PindleButton::Kind::soft, false, {}, content_);
            QPointer<PindleButton> denyButton = deny_;
            connect(deny_, &QAbstractButton::clicked, this, guard_->taking([this, denyButton] {
                if (denyButton && denyButton == deny_) decide(false);
            }));
            row->addWidget(deny_);
            const QString holdTitle = ApprovalPresenter::holdTitle(kind_);
            // A confirm counts only from the control that stands for the request now.
            auto self = std::make_shared<QPointer<HoldToConfirm>>();
            hold_ = new HoldToConfirm(holdTitle, 0.9, guard_->taking([this, self] {
                                          if (*self && *self == hold_) decide(true);
                                      }),
                                      content_);
            *self = hold_;
            TileEnvironment::setInk(hold_, TokenStyle{ApprovalPresenter::blockInk()});
            hold_->setMaximumWidth(220);
            row->addWidget(hold_);
            // The new controls wait before they answer, and wait again whenever they move.
            guard_->guard(deny_);
            guard_->guard(hold_);
            guard_->follow(hold_);
            guard_->arm();
            if (kind_ == AgentsLayout::Ask::plan) {
                hold_->setEnabled(false);
                unread_ = new Paragraph(prose_ ? unreadWords() : QStringLiteral("Read the plan in ") + host(),
                                        Theme::font(Theme::Face::text, 12, 500), QStringLiteral("muted-deep"), 0, content_);
                v->addWidget(unread_);
                if (prose_) planLook_->start();
            }
        } else {
            row->addWidget(terminalButton(QStringLiteral("Answer in ") + host(), PindleButton::Kind::primary));
            row->addStretch(1);
        }
        v->addLayout(row);
    }
    box_->addWidget(content_);
    bind();
}

QString AgentAsk::unreadWords() { return QStringLiteral("Read all of the plan to approve it"); }

void AgentAsk::lookAtPlan() {
    if (!prose_ || !hold_ || planRead_) {
        planLook_->stop();
        return;
    }
    // All of it shown: opened whole, and its last line within what the page shows.
    Paragraph* text = prose_->paragraph();
    if (prose_->isLong() && !prose_->open()) return;
    if (!text->isVisible() || !window() || !window()->isVisible()) return;
    // Until the page has laid the opened plan out, the paragraph keeps its folded height, all
    // of which shows while the rest of the plan never has: a look then counts nothing.
    if (text->height() < text->heightForWidth(text->width())) return;
    // The rows shown add up over time, as the page scrolls the plan past.
    seenRows_ += text->visibleRegion().boundingRect().intersected(text->rect());
    if (!QRegion(text->rect()).subtracted(seenRows_).isEmpty()) return;
    planRead_ = true;
    planLook_->stop();
    if (unread_) unread_->hide();
    if (!gone_) {
        hold_->setEnabled(true);
        // The hold takes answers now: it waits before it does, as a control that just came.
        guard_->arm();
    }
}

std::optional<std::string> AgentAsk::askedText() const {
    if (approvals_)
        for (const ApprovalService::Pending& p : approvals_->queued())
            if (ApprovalService::belongsTo(session_, p.request))
                return p.request.summary;
    return std::nullopt;
}

void AgentAsk::bind() {
    // The call shown is the queued request's own text once there is one: the transcript's
    // is shortened, and the block is where the whole request is read before answering.
    if (call_)
        if (const auto asked = askedText()) {
            const QString text = ApprovalPresenter::blockCall(asked, session_.call);
            if (text != call_->text()) {
                call_->setText(text);
                // Another text under the controls: they wait before they answer it.
                guard_->arm();
            }
            call_->setHidden(text.isEmpty());
        }
    if (!hold_ || deciding_) return;
    std::optional<int> first;
    bool boundQueued = false;
    if (approvals_)
        for (const ApprovalService::Pending& p : approvals_->queued()) {
            if (!ApprovalService::belongsTo(session_, p.request)) continue;
            if (!first) first = p.id;
            if (requestId_ && p.id == *requestId_) boundQueued = true;
        }
    if (requestId_ && boundQueued) return;
    if (requestId_ && !gone_) {
        // The request shown was answered here or elsewhere, or withdrawn.
        if (first && *first > *requestId_) {
            // A newer request of the session: fresh controls for it, never the old hold.
            shownKey_.clear();
            rebuild();
            return;
        }
        if (answered_) return; // our own answer: the control shows its done state
        gone_ = true;
        auto* old = hold_;
        old->setEnabled(false);
        hold_ = new HoldToConfirm(goneTitle(), 0.9, [] {}, content_);
        hold_->setMaximumWidth(220);
        hold_->setEnabled(false);
        if (auto* row = content_->layout()) delete row->replaceWidget(old, hold_, Qt::FindChildrenRecursively);
        old->hide();
        old->deleteLater();
        if (deny_) deny_->setEnabled(false);
        return;
    }
    if (!requestId_ && first) {
        // The controls now answer a request: they wait before they answer it.
        requestId_ = first;
        guard_->arm();
    }
}

void AgentAsk::decide(bool allow) {
    if (gone_) return;
    bool answered = false;
    if (requestId_ && approvals_) {
        deciding_ = true;
        answered = approvals_->decide(*requestId_, allow);
        deciding_ = false;
    }
    if (answered) {
        answered_ = true;
        // Once the done face has shown, a further request of the session gets its controls.
        QTimer::singleShot(int(allow ? HoldToConfirm::doneSeconds * 1000 : 0), this, &AgentAsk::bind);
        ctx_.toast(ApprovalPresenter::answeredToast(allow), toastSeconds);
        return;
    }
    if (requestId_) {
        // Answered elsewhere between the last look and now: say so, send nothing more.
        bind();
        return;
    }
    ctx_.toast(QStringLiteral("Answer it in ") + host(), toastSeconds);
    goToTerminal();
}

void AgentAsk::goToTerminal() {
    // Questions are answered in the terminal alone: a hook of the session that holds the
    // agent lets go first, so the agent asks there.
    if (kind_ == AgentsLayout::Ask::questions && approvals_)
        for (const ApprovalService::Pending& p : approvals_->queued())
            if (ApprovalService::belongsTo(session_, p.request)) {
                approvals_->answerInTerminal(p.id);
                break;
            }
    model_.askTerminal(session_);
}

void AgentAsk::paintEvent(QPaintEvent*) {
    if (kind_ == AgentsLayout::Ask::none) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 18, 18);
    p.fillPath(shape, TokenStyle::resolved(QStringLiteral("tint-pink"), ThemeController::scheme()));
}

} // namespace vetra
