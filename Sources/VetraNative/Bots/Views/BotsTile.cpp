#include "VetraNative/Bots/Views/BotsTile.h"

#include "VetraCore/Bots/BotsRules.h"
#include "VetraCore/Panel/TileCatalog.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Bots/BotsHub.h"
#include "VetraNative/Bots/Views/BotsScreen.h"
#include "VetraNative/Bots/Views/GrokFace.h"
#include "VetraNative/Panel/Agents/AgentMotion.h"
#include "VetraNative/Panel/Kit/KitTween.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Panel/Tiles/TileScroll.h"

#include <QDateTime>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace vetra {

namespace {

QColor botRowInk(const QString& token, const QWidget* w) {
    return TokenStyle::resolved(token, tileScheme(w));
}

constexpr double kRowFace = 40;

} // namespace

BotsTile::BotsTile(BotsHub& hub)
    : spec_(TileCatalog::builtInSpec(QStringLiteral("bots")).value_or(TileSpec{})), hub_(hub) {}

std::shared_ptr<Tile> BotsTile::make(BotsHub& hub) { return std::make_shared<BotsTile>(hub); }

QString BotsTile::meta() const {
    const qint64 n = Bots::countNeedsYou(hub_.rows());
    return n == 0 ? QString() : QString::number(n) + QStringLiteral(" need you");
}

QWidget* BotsTile::body(TileContext& ctx) { return new BotsBody(hub_, {}, ctx.shell); }

// --- row ---

BotRowView::BotRowView(const BotRow& bot, std::function<void()> open, std::function<double()> now,
                       QWidget* parent)
    : QAbstractButton(parent), bot_(bot), now_(std::move(now)), open_(std::move(open)), shownCount_(bot.unread),
      veil_(new KitTween(this, 0)), capsule_(new KitTween(this, bot.unread >= 1 ? 1 : 0)) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    press_ = new PressStyle(this);
    face_ = new GrokFace(bot.avatarShape, bot.avatarColor, bot.agentId.isEmpty() ? bot.id : bot.agentId,
                         Bots::botMood(bot, now_()), kRowFace, this);
    face_->move(8, 6);
    setToolTip(QStringLiteral("Open ") + bot.name + QStringLiteral(" in Grok Bot"));
    setAccessibleName(bot.name + QStringLiteral(", ") + news());
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (open_) open_();
    });
}

void BotRowView::setBot(const BotRow& bot) {
    if (bot == bot_) return;
    const BotRow was = bot_;
    bot_ = bot;
    if (was.avatarShape == bot.avatarShape && was.avatarColor == bot.avatarColor && was.agentId == bot.agentId) {
        face_->setMood(Bots::botMood(bot_, now_()));
    } else {
        face_->hide();
        face_->deleteLater();
        face_ = new GrokFace(bot.avatarShape, bot.avatarColor, bot.agentId.isEmpty() ? bot.id : bot.agentId,
                             Bots::botMood(bot, now_()), kRowFace, this);
        face_->move(8, 6);
        face_->show();
    }
    if (bot_.unread >= 1) shownCount_ = bot_.unread;
    if ((was.unread >= 1) != (bot_.unread >= 1)) {
        const MotionCurve& curve = kitMotion(Motion::snappy());
        if (isVisible() && curve.length() > 0)
            capsule_->animate(bot_.unread >= 1 ? 1 : 0, curve);
        else
            capsule_->set(bot_.unread >= 1 ? 1 : 0);
    }
    setToolTip(QStringLiteral("Open ") + bot.name + QStringLiteral(" in Grok Bot"));
    setAccessibleName(bot.name + QStringLiteral(", ") + news());
    update();
}

double BotRowView::veil() const { return std::clamp(veil_->value(), 0.0, 1.0); }

double BotRowView::capsule() const { return std::clamp(capsule_->value(), 0.0, 1.0); }

QString BotRowView::news() const {
    if (bot_.ask && !bot_.ask->isEmpty()) return *bot_.ask;
    if (!bot_.lastMessage.isEmpty()) return bot_.lastMessage;
    return Bots::glanceWord(bot_, now_());
}

QString BotRowView::markToken() const {
    if (bot_.unread >= 1) return QStringLiteral("pink");
    switch (Bots::botMood(bot_, now_())) {
    case BotMood::waiting:
        return QStringLiteral("pink");
    case BotMood::working:
        return QStringLiteral("blue");
    case BotMood::done:
        return QStringLiteral("green");
    case BotMood::idle:
    case BotMood::sleepy:
        return QStringLiteral("wash-3");
    }
    return QStringLiteral("wash-3");
}

QSize BotRowView::sizeHint() const { return QSize(240, int(kRowFace + 12)); }

bool BotRowView::event(QEvent* e) {
    if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave) {
        // The row's veil follows the pointer whether or not the panel is open.
        hover_ = e->type() == QEvent::HoverEnter;
        const MotionCurve& curve = kitMotion(Motion::snappy());
        if (curve.length() > 0)
            veil_->animate(hover_ ? 1 : 0, curve);
        else
            veil_->set(hover_ ? 1 : 0);
        update();
    }
    return QAbstractButton::event(e);
}

void BotRowView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    press_->apply(p, QRectF(rect()));
    const QRectF r(rect());
    const double base = p.opacity();
    if (const double veil = this->veil(); veil > 0) {
        QPainterPath ground;
        ground.addRoundedRect(r, 14, 14);
        p.setOpacity(base * veil);
        p.fillPath(ground, botRowInk(QStringLiteral("veil"), this));
        p.setOpacity(base);
    }
    const double x = 8 + kRowFace + 12;
    // The capsule and the dot trade places with a fade, the capsule also growing from 0.9
    // unless motion is reduced.
    const double in = capsule();
    const bool scales = AgentMotion::cardTransition() == AgentMotion::Transition::opacityScale;
    double trailing = 8 + 8;
    if (in > 0) {
        const QFont f = Theme::font(Theme::Face::figures, 12, 700);
        const QString count = QString::number(shownCount_);
        const double w = std::max(20.0, QFontMetricsF(f).horizontalAdvance(count) + 10);
        const QRectF pill(r.right() - 8 - w, r.center().y() - 10, w, 20);
        p.save();
        p.setOpacity(base * in);
        if (scales) {
            const double scale = 0.9 + 0.1 * in;
            p.translate(pill.center());
            p.scale(scale, scale);
            p.translate(-pill.center());
        }
        QPainterPath capsule;
        capsule.addRoundedRect(pill, 10, 10);
        p.fillPath(capsule, botRowInk(QStringLiteral("pink"), this));
        p.setFont(f);
        p.setPen(botRowInk(QStringLiteral("on-accent"), this));
        p.drawText(pill, Qt::AlignCenter, count);
        p.restore();
        trailing = std::max(trailing, 8 + w * in + 8 * (1 - in));
    }
    if (in < 1) {
        QPainterPath dot;
        dot.addEllipse(QRectF(r.right() - 8 - 8, r.center().y() - 4, 8, 8));
        p.setOpacity(base * (1 - in));
        p.fillPath(dot, botRowInk(markToken(), this));
        p.setOpacity(base);
    }
    const double textW = std::max(0.0, r.width() - x - 4 - trailing);
    const QFont nameFont = Theme::font(Theme::Face::text, 15, 600);
    const QFont newsFont = Theme::font(Theme::Face::text, 13, 400);
    const double nameH = QFontMetricsF(nameFont).height(), newsH = QFontMetricsF(newsFont).height();
    const double top = r.center().y() - (nameH + 1 + newsH) / 2;
    p.setFont(nameFont);
    p.setPen(botRowInk(QStringLiteral("ink"), this));
    p.drawText(QRectF(x, top, textW, nameH), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(nameFont).elidedText(bot_.name, Qt::ElideRight, textW));
    p.setFont(newsFont);
    p.setPen(botRowInk(QStringLiteral("muted-deep"), this));
    p.drawText(QRectF(x, top + nameH + 1, textW, newsH), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(newsFont).elidedText(news().simplified(), Qt::ElideRight, textW));
}

// --- body ---

BotsBody::BotsBody(BotsHub& hub, std::function<double()> now, ShellRequests* shell, QWidget* parent)
    : QWidget(parent), hub_(hub), now_(std::move(now)), shell_(shell), frame_(new QVBoxLayout(this)) {
    if (!now_) now_ = [] { return double(QDateTime::currentMSecsSinceEpoch()); };
    frame_->setContentsMargins(0, 0, 0, 0);
    connect(&hub_, &BotsHub::changed, this, [this] {
        refresh();
        // The card's meta ("2 need you") is read when the card paints.
        if (parentWidget()) parentWidget()->update();
    });
    refresh();
}

void BotsBody::refresh() {
    const QList<BotRow> rows = hub_.rows();
    QHash<QString, BotRowView*> kept;
    for (BotRowView* view : std::as_const(rows_))
        kept.insert(view->bot().id, view);
    QList<BotRowView*> next;
    for (const BotRow& row : rows) {
        BotRowView* view = kept.take(row.id);
        if (view) view->setBot(row);
        next.append(view);
    }
    QList<QString> wasOrder, nowOrder;
    for (BotRowView* view : std::as_const(rows_))
        wasOrder.append(view->bot().id);
    for (const BotRow& row : rows)
        nowOrder.append(row.id);
    // The same bots in the same order: every row was brought up to date where it stands.
    if (content_ && !rows.isEmpty() && wasOrder == nowOrder) return;
    // Otherwise the list is laid out again, keeping the rows of the bots that stay.
    for (BotRowView* gone : std::as_const(kept)) {
        gone->hide();
        gone->deleteLater();
    }
    for (BotRowView* view : std::as_const(next))
        if (view) view->setParent(nullptr);
    if (content_) {
        frame_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    rows_.clear();
    empty_ = nullptr;
    QWidget* content = nullptr;
    if (rows.isEmpty()) {
        const std::optional<bool> installed = hub_.snapshot() ? hub_.snapshot()->grokInstalled : std::nullopt;
        content = empty_ = new BotsEmpty(installed, false, shell_, this);
    } else {
        auto* scroll = new TileScroll(4, this);
        BotsHub* hub = &hub_;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const BotRow& row = rows[i];
            BotRowView* view = next[i];
            // A row keeps its bot's id for its life, and opening goes by that id.
            if (!view) view = new BotRowView(
                    row, [hub, row] { hub->open(row); }, now_, scroll);
            scroll->addRow(view);
            view->show();
            rows_.append(view);
        }
        content = scroll;
    }
    content_ = content;
    frame_->addWidget(content, 1);
    content->show();
}

} // namespace vetra
