#include "VetraNative/Panel/Agents/AgentsScreen.h"

#include "VetraCore/AgentsScreen/SessionLook.h"
#include "VetraCore/Panel/PanelModel.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Support/Clock.h"
#include "VetraNative/Approve/ApprovalService.h"
#include "VetraCore/Sessions/HeldAsks.h"
#include "VetraCore/Sessions/Ranking.h"
#include "VetraNative/Panel/Agents/AgentCard.h"
#include "VetraNative/Panel/Agents/AgentDetail.h"
#include "VetraNative/Panel/Agents/AgentMascot.h"
#include "VetraNative/Panel/Agents/AgentMotion.h"
#include "VetraNative/Panel/Agents/AgentParts.h"
#include "VetraNative/Panel/Agents/AgentTimeline.h"
#include "VetraNative/Panel/FlowLayout.h"
#include "VetraNative/Panel/Kit/IconViews.h"
#include "VetraNative/Panel/Kit/KitShadow.h"
#include "VetraNative/Panel/PanelView.h"
#include "VetraNative/Panel/Tiles/TileKitScroll.h"
#include "VetraNative/Sessions/SessionStore.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QTimer>
#include <QSet>
#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

namespace vetra {

QWidget* buildAgentsScreen(PanelModel& model, SessionStore* store, ApprovalService* approvals, TileContext& ctx,
                           const AgentsUsageCardMaker& usageCard, NotchHideStore* hides) {
    return new AgentsScreen(model, store, approvals, ctx, {}, nullptr, usageCard, hides);
}

namespace {

// One agent kind on the empty state: its mark and product name on a raised capsule.
class KindChip : public QWidget {
public:
    KindChip(AgentKind kind, QWidget* parent) : QWidget(parent), kind_(kind) {
        setFixedSize(int(std::ceil(12 + 14 + 6 + QFontMetricsF(chipFont()).horizontalAdvance(productName(kind)) + 12)),
                     30);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeName scheme = ThemeController::scheme();
        QPainterPath capsule;
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
        paintShadow(p, r, r.height() / 2, QStringLiteral("sh-near"), scheme);
        p.fillPath(capsule, TokenStyle::resolved(QStringLiteral("surface"), scheme));
        const auto brand = parseBrandMarkKind(rawValue(kind_)).value_or(BrandMark::Kind::claude);
        BrandMarks::paint(p, QRectF(12, 8, 14, 14), brand, TokenStyle{QStringLiteral("ink")}, scheme);
        p.setFont(chipFont());
        p.setPen(TokenStyle::resolved(QStringLiteral("ink"), scheme));
        p.drawText(QRectF(32, 0, width() - 32, height()), Qt::AlignLeft | Qt::AlignVCenter, productName(kind_));
    }

private:
    static QFont chipFont() { return Theme::font(Theme::Face::text, 13, 600); }
    AgentKind kind_;
};

} // namespace

// --- empty state ---

AgentsEmpty::AgentsEmpty(TileContext& ctx, QWidget* parent) : QWidget(parent) {
    auto* outer = new QHBoxLayout(this);
    outer->setSpacing(28);
    outer->addStretch(1);
    outer->addWidget(new LiveFace(QStringLiteral("vetra-panel"), QStringLiteral("idle"), 120, ctx, this), 0,
                     Qt::AlignVCenter);
    auto* colBox = new QWidget(this);
    auto* col = new QVBoxLayout(colBox);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    QFont title = Theme::font(Theme::Face::display, 24, 600);
    title.setLetterSpacing(QFont::AbsoluteSpacing, -0.72 * spec(Theme::skin()).fonts.tracking);
    col->addWidget(new Paragraph(QStringLiteral("No agents running"), title, QStringLiteral("ink"), 0, colBox));
    col->addWidget(new Paragraph(QStringLiteral("Start one in any terminal and it shows up here."),
                                 Theme::font(Theme::Face::text, 15, 400), QStringLiteral("muted-deep"), 0, colBox));
    auto* flowBox = new QWidget(colBox);
    auto* flow = new FlowLayout(8, false, flowBox);
    flow->setContentsMargins(0, 4, 0, 0);
    for (AgentKind kind : allAgentKinds())
        flow->addWidget(new KindChip(kind, flowBox));
    flowBox->setFixedWidth(440);
    col->addWidget(flowBox);
    colBox->setFixedWidth(440);
    outer->addWidget(colBox, 0, Qt::AlignVCenter);
    outer->addStretch(1);
}

QSize AgentsEmpty::sizeHint() const { return QSize(620, 200); }

// --- overview ---

AgentsOverview::AgentsOverview(PanelModel& model, TileContext& ctx, std::function<double()> now,
                               const AgentsUsageCardMaker& usageCard, QWidget* parent, NotchHideStore* hides)
    : QScrollArea(parent), model_(model), ctx_(ctx), now_(std::move(now)), hides_(hides) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    // The row shows the panel's ground through it: neither the view nor its frame fills. No
    // style sheet says so, for a sheet's style would then stand over every card, chip and
    // stage below and draw the frame's empty background under each step of a pulse.
    viewport()->setAutoFillBackground(false);
    row_ = new QWidget;
    setWidget(row_);
    row_->setAutoFillBackground(false); // setWidget turns it on
    empty_ = new AgentsEmpty(ctx_, row_);
    usage_ = usageCard ? usageCard(row_) : nullptr;
    if (usage_) usage_->widget()->installEventFilter(this);
    // The open panel's wheel router moves the registered rows, as it moves the rail; an
    // unregistered row would never see a wheel or a sideways swipe.
    new ScrollAnchor(ScrollRole::row(PanelScreen::agents), this);
    layoutRow();
}

bool AgentsOverview::usageShown() const { return usage_ && !usage_->widget()->isHidden(); }

double AgentsOverview::cardWidth() const {
    return AgentsLayout::cardWidth(viewport()->width(), int(sessions_.size()), usageShown());
}

QList<AgentCard*> AgentsOverview::cards() const {
    QList<AgentCard*> out;
    for (const auto& c : cards_)
        if (c) out.append(c);
    return out;
}

bool AgentsOverview::eventFilter(QObject* watched, QEvent* event) {
    if (usage_ && watched == usage_->widget() && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        layoutRow();
    return QScrollArea::eventFilter(watched, event);
}

void AgentsOverview::open(const QString& id) {
    const PanelPlace from = model_.place();
    model_.request(PanelEntry::pet, std::nullopt, id);
    model_.jump(from, PanelPlace::session(id));
}

bool AgentsOverview::animates() const { return ctx_.panelOpen() && isVisible(); }

void AgentsOverview::setSessions(const QList<LiveSession>& sessions) {
    const bool wasEmpty = sessions_.isEmpty();
    const bool animated = animates();
    sessions_ = sessions;
    // Cards keep their identity by session id, so hover and faces survive updates.
    QHash<QString, AgentCard*> byId;
    for (const auto& c : cards_)
        if (c) byId.insert(c->session().id, c);
    QList<QPointer<AgentCard>> next;
    QSet<AgentCard*> fresh;
    for (const LiveSession& s : sessions_) {
        AgentCard* card = byId.take(s.id);
        if (card) {
            card->setSession(s);
        } else {
            const QString id = s.id;
            card = new AgentCard(s, 236, 300, [this, id] { open(id); }, ctx_, now_, row_, hides_);
            card->show();
            fresh.insert(card);
            if (animated) AgentMotion::play(card, AgentMotion::cardAway(), true);
        }
        next.append(card);
    }
    for (AgentCard* gone : std::as_const(byId)) {
        // A card that goes stays where it was while it fades out, out of the row.
        gone->setAttribute(Qt::WA_TransparentForMouseEvents);
        QPointer<AgentCard> guard(gone);
        if (!animated || !AgentMotion::play(gone, AgentMotion::cardAway(), false, [guard] {
                if (guard) guard->deleteLater();
            }))
            delete gone;
        else
            leaving_.append(gone);
    }
    cards_ = next;
    if (animated && wasEmpty != sessions_.isEmpty()) {
        if (sessions_.isEmpty()) {
            emptyLeaving_ = false;
            empty_->show();
            AgentMotion::play(empty_, AgentMotion::cardAway(), true);
        } else {
            // The empty state fades out where it stood, then hides.
            emptyLeaving_ = AgentMotion::play(empty_, AgentMotion::cardAway(), false, [this] {
                emptyLeaving_ = false;
                empty_->setGraphicsEffect(nullptr);
                if (!sessions_.isEmpty()) empty_->hide();
            });
        }
    }
    // Cards that stay slide to their new places; new ones appear in theirs.
    layoutRow(animated, fresh);
}

QList<AgentCard*> AgentsOverview::leavingCards() const {
    QList<AgentCard*> out;
    for (const auto& c : leaving_)
        if (c) out.append(c);
    return out;
}

// The usage card draws its shadow in a margin of its own, so its widget reaches that far
// past the card's edges.
void AgentsOverview::placeUsage(double x, double y, double height) {
    usage_->setCardHeight(height);
    const double m = usage_->shadowMargin();
    usage_->widget()->move(int(x - m), int(y - m));
}

void AgentsOverview::layoutRow(bool slide, const QSet<AgentCard*>& fresh) {
    const double G = viewport()->width();
    const double H = viewport()->height();
    const double cardH = std::max(0.0, H - 4);
    double x = 16;
    const double y = 4;
    leaving_.removeAll(nullptr);
    if (sessions_.isEmpty()) {
        empty_->show();
        for (const auto& c : cards_)
            if (c) c->hide();
        // The empty state, then the usage card beside it, 12 apart, nothing scrolls.
        double usageW = usageShown() ? usage_->widthInRow() + 12 : 0;
        empty_->setGeometry(int(x), int(y), int(std::max(0.0, G - 32 - usageW)), int(cardH));
        if (usageShown()) placeUsage(G - 16 - usage_->widthInRow(), y, cardH);
        row_->resize(int(G), int(H));
        return;
    }
    if (!emptyLeaving_) empty_->hide();
    if (usageShown()) {
        placeUsage(x, y, cardH);
        x += usage_->widthInRow() + 12;
    }
    const double W = cardWidth();
    for (const auto& c : cards_) {
        if (!c) continue;
        c->setCardSize(W, cardH);
        c->moveTo(QPoint(int(std::round(x)), int(y)), slide && !fresh.contains(c.data()));
        c->show();
        x += W + 12;
    }
    row_->resize(int(std::ceil(x - 12 + 16)), int(H));
}

void AgentsOverview::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    layoutRow();
}

void AgentsOverview::wheelEvent(QWheelEvent* event) {
    // The row only moves sideways: an upright wheel moves it too.
    const QPoint d = event->pixelDelta().isNull() ? event->angleDelta() / 120 * 32 : event->pixelDelta();
    const int step = std::abs(d.x()) > std::abs(d.y()) ? d.x() : d.y();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step);
    event->accept();
}

// --- screen ---

AgentsScreen::AgentsScreen(PanelModel& model, SessionStore* store, ApprovalService* approvals, TileContext& ctx,
                           std::function<double()> now, QWidget* parent, const AgentsUsageCardMaker& usageCard,
                           NotchHideStore* hides)
    : QWidget(parent), model_(model), store_(store), approvals_(approvals), hides_(hides), ctx_(ctx),
      now_(now ? std::move(now) : std::function<double()>([] { return Clock::now(); })) {
    overview_ = new AgentsOverview(model_, ctx_, now_, usageCard, this, hides_);
    connect(&model_, &PanelModel::selectedChanged, this, &AgentsScreen::apply);
    if (store_) {
        connect(store_, &SessionStore::onScreenChanged, this, [this] {
            if (store_) setSessions(store_->onScreen());
        });
        listed_ = store_->onScreen();
    }
    // A session whose ask the app holds waits for the user, whatever its status file says.
    if (approvals_)
        connect(approvals_, &ApprovalService::queueChanged, this, [this] { setSessions(listed_); });
    arrange();
    overview_->setSessions(sessions_);
    apply();
}

bool AgentsScreen::pressedOnPage() const {
    return detail_ && detail_->isVisible() && QGuiApplication::mouseButtons() != Qt::NoButton &&
           detail_->rect().contains(detail_->mapFromGlobal(QCursor::pos()));
}

bool AgentsScreen::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && waitingForRelease_) {
        // After the release has reached what was pressed.
        QTimer::singleShot(0, this, [this] {
            if (!waitingForRelease_ || QGuiApplication::mouseButtons() != Qt::NoButton) return;
            waitingForRelease_ = false;
            qApp->removeEventFilter(this);
            setSessions(listed_);
        });
    }
    return QWidget::eventFilter(watched, event);
}

void AgentsScreen::setSessions(const QList<LiveSession>& sessions) {
    listed_ = sessions;
    if (pressedOnPage()) {
        if (!waitingForRelease_) {
            waitingForRelease_ = true;
            qApp->installEventFilter(this);
        }
        return;
    }
    arrange();
    overview_->setSessions(sessions_);
    apply();
}

void AgentsScreen::arrange() {
    QList<LiveSession> next = listed_;
    if (approvals_) {
        // The asks of sessions the list does not know have cards of their own after the listed ones.
        const QList<HeldAsk> held = approvals_->held();
        next = HeldAsks::onSessions(listed_, held) + HeldAsks::standIns(listed_, held);
    }
    // While the screen is on view the cards hold their places within their rank: the store
    // puts the latest writer first, and with agents at work the cards would slide past one
    // another at every write. Out of view the screen takes the store's order as it is.
    if (ctx_.panelOpen() && isVisible()) {
        QList<LiveSession> row = AgentsLayout::rowOrder(next, sessions_);
        // The store keeps colours apart down its own order, so one order for the row and
        // another for the colours would turn cards of sessions sharing a colour into each
        // other's colour at every write: the row's order gives them out instead.
        bool reordered = false;
        for (qsizetype i = 0; i < row.size() && !reordered; ++i)
            reordered = row[i].id != next[i].id;
        if (reordered) Ranking::assignColors(row);
        next = std::move(row);
    }
    sessions_ = std::move(next);
}

void AgentsScreen::apply() {
    const LiveSession* found = nullptr;
    if (const auto& id = model_.selected())
        for (const LiveSession& s : sessions_)
            if (s.id == *id) {
                found = &s;
                break;
            }
    if (found) {
        if (detail_ && detail_->session().id != found->id) {
            detail_->hide();
            detail_->deleteLater();
            detail_ = nullptr;
        }
        if (!detail_) {
            detail_ = new AgentDetail(*found, model_, approvals_, ctx_, now_, this, hides_);
            resizeEvent(nullptr);
            detail_->show();
            swapIn(detail_);
        } else {
            detail_->setSession(*found);
        }
        overview_->hide();
        return;
    }
    if (detail_) {
        // Deferred: the back button that led here may still be on the stack.
        detail_->hide();
        detail_->deleteLater();
        detail_ = nullptr;
        overview_->show();
        swapIn(overview_);
        return;
    }
    overview_->show();
}

void AgentsScreen::swapIn(QWidget* view) {
    // The new view swaps in the kit's way under the panel animation; nothing moves while
    // the panel is closed.
    if (!ctx_.panelOpen()) return;
    AgentMotion::play(view, AgentMotion::swapAway(), true);
}

void AgentsScreen::resizeEvent(QResizeEvent*) {
    const QRect area = rect().adjusted(0, 8, 0, -16);
    overview_->setGeometry(area.adjusted(0, -4, 0, 0));
    if (detail_) detail_->setGeometry(area);
}

} // namespace vetra
