#include "VetraNative/Bots/Views/BotsScreen.h"

#include "VetraCore/Bots/BotsRules.h"
#include "VetraCore/Panel/BuildServices.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Bots/BotsHub.h"
#include "VetraNative/Bots/DuzaZedApp.h"
#include "VetraNative/Bots/Views/GrokFace.h"
#include "VetraNative/Panel/Agents/AgentMotion.h"
#include "VetraNative/Panel/Agents/AgentParts.h"
#include "VetraNative/Panel/Agents/AgentTimeline.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/IconViews.h"
#include "VetraNative/Panel/Kit/KitShadow.h"
#include "VetraNative/Panel/Kit/KitTween.h"
#include "VetraNative/Panel/Kit/RollingDigits.h"
#include "VetraNative/Panel/PanelView.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Panel/Tiles/TileKitScroll.h"
#include "VetraNative/Shell/ShellActions.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QDateTime>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vetra {

// The panel's third screen: the bots of the start-up's hub once the bots feature is part of
// the app, an empty screen before that or without a hub (a panel made in a test without it).
QWidget* buildBotsScreen(BotsHub* hub, TileContext& ctx) {
    if (!hub || !BuildServices::has(BuildService::bots)) return new QWidget;
    return new BotsScreen(*hub, ctx);
}

namespace {

constexpr double kCardPad = 16;
constexpr double kFaceSize = 116;

QColor botsInk(const QString& token) { return TokenStyle::resolved(token, ThemeController::scheme()); }

QFont botsFont(Theme::Face face, double size, double weight, double tracking = 0) {
    QFont f = Theme::font(face, size, weight);
    if (tracking != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, tracking * spec(Theme::skin()).fonts.tracking);
    return f;
}

// Counts and ages in the figures face, whose digits share one width.
QFont botsDigits(double size, double weight) { return Theme::font(Theme::Face::figures, size, weight); }

bool botsAnimate(const TileContext& ctx) {
    return ctx.panelOpen() && spec(Theme::skin()).motion.animatesPanel;
}

// A capsule of one line: the glance pill (a dot and the word) or the title pill.
struct BotPill {
    QString text;
    QString fill, ink;
    bool dot = false;
    double width() const {
        return 10 + (dot ? 12 : 0) +
               QFontMetricsF(botsFont(Theme::Face::text, 12, 600)).horizontalAdvance(text) + 10;
    }
};

void paintBotPill(QPainter& p, const BotPill& pill, QPointF at, double maxWidth, bool shadow) {
    const double w = std::min(pill.width(), maxWidth);
    const QRectF r(at, QSizeF(w, 24));
    if (shadow) paintShadow(p, r, 12, QStringLiteral("sh-near"), ThemeController::scheme(), true);
    QPainterPath capsule;
    capsule.addRoundedRect(r, 12, 12);
    p.fillPath(capsule, botsInk(pill.fill));
    const QColor ink = botsInk(pill.ink);
    double x = r.left() + 10;
    if (pill.dot) {
        QPainterPath d;
        d.addEllipse(QRectF(x, r.center().y() - 3, 6, 6));
        p.fillPath(d, ink);
        x += 12;
    }
    const QFont f = botsFont(Theme::Face::text, 12, 600);
    p.setFont(f);
    p.setPen(ink);
    const double textW = r.right() - 10 - x;
    p.drawText(QRectF(x, r.top(), textW, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(f).elidedText(pill.text, Qt::ElideRight, textW));
}

BotPill glancePill(const BotRow& bot, double now) {
    const BotMood mood = Bots::botMood(bot, now);
    BotPill pill{Bots::glanceWord(bot, now), QStringLiteral("raised"), QStringLiteral("muted-deep"), true};
    if (mood == BotMood::waiting) {
        pill.fill = QStringLiteral("ink-pink");
        pill.ink = QStringLiteral("on-accent");
    } else if (mood == BotMood::done) {
        pill.ink = QStringLiteral("ink-green");
    } else if (mood == BotMood::working) {
        pill.ink = QStringLiteral("ink-blue");
    }
    return pill;
}

bool botAsks(const BotRow& bot) { return bot.ask && !bot.ask->isEmpty(); }

} // namespace

BotAccentLook botAccentLook(const std::optional<BotRow::Accent>& accent) {
    if (!accent) return {QStringLiteral("tone-lilac"), QStringLiteral("ink-blue")};
    switch (*accent) {
    case BotRow::Accent::pink:
        return {QStringLiteral("tone-blossom"), QStringLiteral("ink-pink")};
    case BotRow::Accent::blue:
        return {QStringLiteral("tone-sky"), QStringLiteral("ink-blue")};
    case BotRow::Accent::violet:
        return {QStringLiteral("tone-lilac"), QStringLiteral("ink-blue")};
    case BotRow::Accent::mint:
        return {QStringLiteral("tone-mint"), QStringLiteral("ink-green")};
    }
    return {QStringLiteral("tone-lilac"), QStringLiteral("ink-blue")};
}

// --- badge ---

BotBadge::BotBadge(QWidget* parent)
    : QWidget(parent), presence_(new KitTween(this, 0)), roll_(new RollingDigits(this, QString())) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    presence_->onFrame = [this] {
        if (presence_->target() <= 0 && !presence_->moving()) hide();
    };
}

QString BotBadge::text() const { return roll_->text(); }

double BotBadge::presence() const { return std::clamp(presence_->value(), 0.0, 1.0); }

bool BotBadge::rolling() const { return roll_->rolling(); }

void BotBadge::setCount(qint64 count, const MotionCurve& curve) {
    const qint64 was = count_;
    count_ = std::max<qint64>(0, count);
    if (count_ == was) return;
    if (count_ == 0) {
        // Leaves showing the number it had.
        presence_->animate(0, curve);
        if (!presence_->moving()) hide();
        return;
    }
    const QString text = QString::number(count_);
    // An arriving badge shows its number still; one in place rolls to the new number.
    const bool arriving = presence_->target() <= 0;
    roll_->set(text, arriving ? Motion::cut() : curve);
    const double w = std::max(22.0, QFontMetricsF(botsDigits(12, 700)).horizontalAdvance(text) + 10);
    const int right = x() + width();
    setFixedSize(int(std::ceil(w)), 22);
    if (!isHidden()) move(right - width(), y());
    if (arriving) {
        if (isHidden()) presence_->set(0);
        presence_->animate(1, curve);
        show();
    }
    update();
}

void BotBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double shown = presence();
    p.setOpacity(shown);
    if (AgentMotion::cardTransition() == AgentMotion::Transition::opacityScale) {
        const double scale = 0.9 + 0.1 * shown;
        const QPointF c = QRectF(rect()).center();
        p.translate(c);
        p.scale(scale, scale);
        p.translate(-c);
    }
    QPainterPath disc;
    disc.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.fillPath(disc, botsInk(QStringLiteral("pink")));
    const QFont font = botsDigits(12, 700);
    const double w = QFontMetricsF(font).horizontalAdvance(roll_->text());
    roll_->paint(p, QRectF((width() - w) / 2, 0, w + 1, height()), font, botsInk(QStringLiteral("on-accent")));
}

// --- empty state ---

BotsEmpty::BotsEmpty(std::optional<bool> installed, bool large, ShellRequests* shell, QWidget* parent)
    : QWidget(parent), installed_(installed), large_(large) {
    const bool missing = installed == false;
    button_ = missing ? new PindleButton(
                            QStringLiteral("Set up in Pindle"), QStringLiteral("gearshape.fill"),
                            PindleButton::Kind::soft, !large,
                            [shell] { ShellActions::openSetup(shell, QStringLiteral("grok_bot")); }, this)
                      : new PindleButton(
                            QStringLiteral("Open Grok Bot"), QStringLiteral("arrow.up.forward.app"),
                            large ? PindleButton::Kind::primary : PindleButton::Kind::soft, !large,
                            [] { DuzaZedApp::launch(); }, this);
    setAccessibleName(title() + QStringLiteral(". ") + detail());
}

QString BotsEmpty::title() const {
    return installed_ == false ? QStringLiteral("Grok Bot is not here yet") : QStringLiteral("No bots yet");
}

QString BotsEmpty::detail() const {
    return installed_ == false ? QStringLiteral("Install Grok Bot and your teammates show up here.")
                               : QStringLiteral("Make one in Grok Bot and it shows up here.");
}

QSize BotsEmpty::sizeHint() const { return large_ ? QSize(560, 160) : QSize(240, 200); }

BotsEmpty::Geometry BotsEmpty::geometry() const {
    Geometry g;
    const double icon = large_ ? 96 : 56;
    g.titleFont = botsFont(Theme::Face::display, large_ ? 24 : 18, 600, large_ ? -0.72 : -0.36);
    g.detailFont = botsFont(Theme::Face::text, large_ ? 15 : 13, 400);
    g.gap = large_ ? 10 : 6;
    const double textW = large_ ? std::min(360.0, width() - icon - 28.0) : width() - 16.0;
    g.lines = Paragraph(detail(), g.detailFont, QStringLiteral("muted-deep")).lines(textW);
    g.titleH = QFontMetricsF(g.titleFont).height();
    g.lineH = QFontMetricsF(g.detailFont).lineSpacing();
    const QSize b = button_->sizeHint();
    const double textH = g.titleH + g.gap + g.lines.size() * g.lineH + g.gap + 4 + b.height();
    if (large_) {
        const double x = (width() - (icon + 28 + textW)) / 2;
        g.icon = QRectF(x, (height() - icon) / 2, icon, icon);
        g.text = QRectF(x + icon + 28, (height() - textH) / 2, textW, textH);
    } else {
        const double y = (height() - (icon + 12 + textH)) / 2;
        g.icon = QRectF((width() - icon) / 2, y, icon, icon);
        g.text = QRectF((width() - textW) / 2, y + icon + 12, textW, textH);
    }
    const double by = g.text.bottom() - b.height();
    const double bx = large_ ? g.text.left() : (width() - b.width()) / 2.0;
    g.button = QRect(int(std::round(bx)), int(std::round(by)), b.width(), b.height());
    return g;
}

void BotsEmpty::resizeEvent(QResizeEvent*) { button_->setGeometry(geometry().button); }

void BotsEmpty::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Geometry g = geometry();
    paintGlyph(p, g.icon, TileGlyph::ofApp(AppRef::duzaZed), TokenStyle{QStringLiteral("ink-blue")},
               ThemeController::scheme());
    const Qt::Alignment align = large_ ? Qt::AlignLeft : Qt::AlignHCenter;
    double y = g.text.top();
    p.setFont(g.titleFont);
    p.setPen(botsInk(QStringLiteral("ink")));
    p.drawText(QRectF(g.text.left(), y, g.text.width(), g.titleH), align | Qt::AlignVCenter, title());
    y += g.titleH + g.gap;
    p.setFont(g.detailFont);
    p.setPen(botsInk(QStringLiteral("muted-deep")));
    for (const QString& line : g.lines) {
        p.drawText(QRectF(g.text.left(), y, g.text.width(), g.lineH), align | Qt::AlignVCenter, line);
        y += g.lineH;
    }
}

// --- card ---

BotCard::BotCard(const BotRow& bot, double width, double height, std::function<void()> open, TileContext& ctx,
                 std::function<double()> now, QWidget* parent)
    : QWidget(parent), bot_(bot), width_(width), height_(height), open_(std::move(open)), ctx_(ctx),
      now_(std::move(now)), badge_(new BotBadge(this)), lift_(new KitTween(this, 0)), slide_(new KitTween(this, 0)),
      ring_(new KitTween(this, ringed() ? 1 : 0)) {
    setAttribute(Qt::WA_Hover);
    setFixedSize(int(std::round(width)), int(std::round(height)));
    lift_->onFrame = [this] { place(); };
    slide_->onFrame = [this] { move(int(std::round(slide_->value())), at_.y()); };
    makeFace();
    makeLine();
    makeButton();
    badge_->setCount(bot_.unread, Motion::cut());
    badge_->raise();
    setAccessibleName(bot_.name + QStringLiteral(", ") + Bots::glanceWord(bot_, now_()));
    place();
}

void BotCard::setBot(const BotRow& bot) {
    if (bot == bot_) return;
    const BotRow was = bot_;
    const Line wasLine = line();
    const bool wasRinged = ringed();
    const bool wasReply = was.status == BotStatus::waiting || was.unread >= 1;
    bot_ = bot;
    // The same bot keeps its face, whose mood moves; another look builds it anew.
    if (was.avatarShape == bot.avatarShape && was.avatarColor == bot.avatarColor && was.agentId == bot.agentId &&
        was.id == bot.id)
        face_->setMood(Bots::botMood(bot_, now_()));
    else
        makeFace();
    if (!(line() == wasLine)) makeLine();
    if ((bot_.status == BotStatus::waiting || bot_.unread >= 1) != wasReply) makeButton();
    // An unread change moves the badge and the ring along the snappy spring.
    const MotionCurve& curve = botsAnimate(ctx_) ? kitMotion(Motion::snappy()) : Motion::cut();
    badge_->setCount(bot_.unread, curve);
    badge_->raise();
    if (ringed() != wasRinged) {
        if (curve.length() > 0)
            ring_->animate(ringed() ? 1 : 0, curve);
        else
            ring_->set(ringed() ? 1 : 0);
    }
    setAccessibleName(bot_.name + QStringLiteral(", ") + Bots::glanceWord(bot_, now_()));
    place();
    update();
}

void BotCard::setCardSize(double width, double height) {
    width_ = width;
    height_ = height;
    setFixedSize(int(std::round(width)), int(std::round(height)));
}

void BotCard::moveTo(const QPoint& at, bool slide) {
    const bool moving = slide_->moving();
    if (at == at_ && (moving || pos() == at)) return;
    at_ = at;
    if (!slide || (!moving && pos().x() == at.x())) {
        slide_->set(at.x());
        move(at);
        return;
    }
    if (!moving) slide_->set(x());
    slide_->animate(at.x(), kitMotion(Motion::spring()));
    move(int(std::round(slide_->value())), at.y());
}

bool BotCard::ringed() const { return bot_.status == BotStatus::waiting || bot_.unread >= 1; }

double BotCard::ring() const { return std::clamp(ring_->value(), 0.0, 1.0); }

BotBadge* BotCard::badge() const { return badge_->isHidden() ? nullptr : badge_; }

void BotCard::setDraft(const std::optional<QString>& text, std::function<void()> send) {
    send_ = std::move(send);
    if (text == draft_) return;
    draft_ = text;
    makeLine();
    makeButton();
    place();
}

BotCard::Line BotCard::line() const {
    const BotAccentLook accent = botAccentLook(bot_.accent);
    if (draft_) return {QStringLiteral("paperplane.fill"), QStringLiteral("tint-blue"), accent.ink, *draft_};
    if (botAsks(bot_))
        return {QStringLiteral("questionmark.bubble.fill"), QStringLiteral("veil"),
                QStringLiteral("ink-pink"), *bot_.ask};
    if (!bot_.lastMessage.isEmpty()) {
        if (bot_.lastMessageFrom == BotLine::From::you)
            return {QStringLiteral("person.fill"), QStringLiteral("tint-blue"), accent.ink, bot_.lastMessage};
        return {QStringLiteral("bubble.left.fill"), QStringLiteral("veil"), accent.ink, bot_.lastMessage};
    }
    return {};
}

// A part built anew replaces the old one at once; only the face's mood, the badge and the
// ring move.
namespace {
template <class W> void dropCardPart(W*& part) {
    if (!part) return;
    part->hide();
    part->deleteLater();
    part = nullptr;
}
} // namespace

void BotCard::makeFace() {
    dropCardPart(face_);
    const QString faceId = bot_.agentId.isEmpty() ? bot_.id : bot_.agentId;
    face_ = new GrokFace(bot_.avatarShape, bot_.avatarColor, faceId, Bots::botMood(bot_, now_()), kFaceSize, this);
    face_->show();
    badge_->raise();
}

void BotCard::makeLine() {
    dropCardPart(text_);
    const Line l = line();
    if (l.text.isEmpty()) return;
    text_ = new Paragraph(l.text, botsFont(Theme::Face::text, 13, 500), QStringLiteral("ink"), 0, this);
    text_->setMaxLines(3);
    text_->setAttribute(Qt::WA_TransparentForMouseEvents);
    text_->show();
}

void BotCard::makeButton() {
    dropCardPart(button_);
    if (draft_) {
        button_ = new PindleButton(QStringLiteral("Send"), QStringLiteral("paperplane.fill"), PindleButton::Kind::primary,
                                   true,
                                   [this] {
                                       if (send_) send_();
                                   },
                                   this);
        button_->show();
        return;
    }
    const bool reply = bot_.status == BotStatus::waiting || bot_.unread >= 1;
    button_ = new PindleButton(
        reply ? QStringLiteral("Reply") : QStringLiteral("Open chat"), QStringLiteral("arrow.up.forward.app"),
        reply ? PindleButton::Kind::primary : PindleButton::Kind::soft, true,
        [this] {
            if (open_) open_();
        },
        this);
    button_->show();
}

void BotCard::place() {
    const double lift = -2 * lift_->value();
    const double inner = width() - 2 * kCardPad;
    if (face_) face_->move(int(kCardPad), int(std::round(kCardPad + lift)));
    badge_->move(int(kCardPad + kFaceSize - badge_->width() + 6), int(std::round(kCardPad - 2 + lift)));
    const double nameY = kCardPad + kFaceSize + 10;
    const double nameH = QFontMetricsF(botsFont(Theme::Face::display, 18, 600, -0.36)).height();
    const double pillsY = nameY + nameH + 8;
    if (text_) {
        const double textW = inner - 20 - 14 - 8;
        text_->setGeometry(int(kCardPad + 10 + 14 + 8), int(std::round(pillsY + 24 + 14 + 8 + lift)),
                           int(textW), text_->heightForWidth(int(textW)));
    }
    if (button_) {
        const QSize b = button_->sizeHint();
        button_->setGeometry(int(kCardPad), int(std::round(height() - kCardPad - b.height() + lift)),
                             b.width(), b.height());
    }
    update();
}

void BotCard::resizeEvent(QResizeEvent*) { place(); }

bool BotCard::event(QEvent* e) {
    if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave) {
        // Cards lift only in the open panel: a panel on its way closed stays flat.
        hover_ = e->type() == QEvent::HoverEnter && ctx_.panelOpen();
        lift_->animate(hover_ ? 1 : 0, kitMotion(Motion::spring()));
        update();
    }
    return QWidget::event(e);
}

void BotCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = ThemeController::scheme();
    const BotAccentLook accent = botAccentLook(bot_.accent);
    const double rise = lift_->value();
    const double now = now_();
    p.translate(0, -2 * rise);
    const QRectF card(0, 0, width(), height() - 2);
    const double radius = spec(Theme::skin()).radii.tile;
    QPainterPath shape;
    shape.addRoundedRect(card, radius, radius);
    const double base = p.opacity();
    paintLiftShadow(p, card, radius, rise, scheme, botsInk(accent.tone).alpha() == 255);
    p.fillPath(shape, botsInk(accent.tone));
    paintDarkToneWash(p, shape, accent.tone, scheme);
    p.save();
    p.setClipPath(shape);
    const double inner = width() - 2 * kCardPad;

    // The age of the latest activity, at the head's trailing end.
    const QString age = Bots::relativeTime(bot_.activityAt ? bot_.activityAt : bot_.lastMessageAt, now);
    p.setFont(botsDigits(12, 500));
    p.setPen(botsInk(QStringLiteral("muted-deep")));
    p.drawText(QRectF(kCardPad + kFaceSize + 4, kCardPad, inner - kFaceSize - 4, 18),
               Qt::AlignRight | Qt::AlignTop, age);

    const double nameY = kCardPad + kFaceSize + 10;
    const QFont nameFont = botsFont(Theme::Face::display, 18, 600, -0.36);
    const double nameH = QFontMetricsF(nameFont).height();
    p.setFont(nameFont);
    p.setPen(botsInk(QStringLiteral("ink")));
    p.drawText(QRectF(kCardPad, nameY, inner, nameH), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(nameFont).elidedText(bot_.name, Qt::ElideRight, inner));

    const double pillsY = nameY + nameH + 8;
    const BotPill glance = glancePill(bot_, now);
    paintBotPill(p, glance, QPointF(kCardPad, pillsY), inner, true);
    if (!bot_.title.isEmpty()) {
        const double x = kCardPad + glance.width() + 6;
        paintBotPill(p, BotPill{bot_.title, QStringLiteral("veil"), QStringLiteral("muted-deep"), false},
                     QPointF(x, pillsY), std::max(0.0, kCardPad + inner - x), false);
    }

    const Line l = line();
    if (!l.text.isEmpty() && text_) {
        const QRectF box(kCardPad, pillsY + 24 + 14, inner, text_->height() + 16);
        QPainterPath ground;
        ground.addRoundedRect(box, 12, 12);
        p.fillPath(ground, botsInk(l.box));
        paintSym(p, QRectF(box.left() + 10, box.top() + 8, 14, 18), l.symbol, 11, botsInk(l.ink));
    }
    p.restore();

    if (const double ring = this->ring(); ring > 0) {
        p.setOpacity(base * 0.8 * ring);
        p.setPen(QPen(botsInk(QStringLiteral("pink")), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(card.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }
}

// --- screen ---

BotsScreen::BotsScreen(BotsHub& hub, TileContext& ctx, std::function<double()> now, QWidget* parent)
    : QWidget(parent), hub_(hub), ctx_(ctx), now_(std::move(now)) {
    if (!now_) now_ = [] { return double(QDateTime::currentMSecsSinceEpoch()); };
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(false);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    strip_ = new QWidget;
    scroll_->setWidget(strip_);
    strip_->setAutoFillBackground(false);
    // The panel's wheel routing moves the registered rows.
    new ScrollAnchor(ScrollRole::row(PanelScreen::bots), scroll_);
    connect(&hub_, &BotsHub::changed, this, &BotsScreen::refresh);
    refresh();
}

double BotsScreen::cardWidth(double width, int n) {
    if (n < 1) return 300;
    return std::min(300.0, std::max(236.0, (width - 32 - 12.0 * (n - 1)) / n));
}

QList<BotCard*> BotsScreen::cards() const {
    QList<BotCard*> out;
    for (const auto& c : cards_)
        if (c) out.append(c);
    return out;
}

QList<BotCard*> BotsScreen::leavingCards() const {
    QList<BotCard*> out;
    for (const auto& c : leaving_)
        if (c) out.append(c);
    return out;
}

void BotsScreen::leave(BotCard* card, bool animate) {
    placed_.remove(card);
    // A card that goes stays where it stood while it fades out, and takes no clicks.
    card->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPointer<BotCard> guard(card);
    QPointer<BotsScreen> self(this);
    const bool moves = animate && AgentMotion::play(card, AgentMotion::cardAway(), false, [guard, self] {
                           if (!self) return;
                           self->leaving_.removeAll(guard);
                           if (guard) guard->deleteLater();
                           // The row goes once its last card has gone.
                           if (self->cards().isEmpty() && self->leavingCards().isEmpty()) self->scroll_->hide();
                       });
    if (!moves) {
        delete card;
        return;
    }
    leaving_.append(card);
}

void BotsScreen::showEmpty(bool animate) {
    const std::optional<bool> installed = hub_.snapshot() ? hub_.snapshot()->grokInstalled : std::nullopt;
    if (empty_ && empty_->installed() == installed) return;
    const bool arriving = !empty_;
    delete empty_;
    empty_ = new BotsEmpty(installed, true, ctx_.shell, this);
    empty_->setGeometry(0, 4, width(), std::max(0, height() - 20));
    empty_->show();
    if (arriving && animate) AgentMotion::play(empty_, AgentMotion::cardAway(), true);
}

void BotsScreen::hideEmpty(bool animate) {
    if (!empty_) return;
    BotsEmpty* gone = empty_;
    empty_ = nullptr;
    gone->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPointer<BotsEmpty> guard(gone);
    if (animate && AgentMotion::play(gone, AgentMotion::cardAway(), false, [guard] {
            if (guard) guard->deleteLater();
        })) {
        // It fades out where it stood, under the cards coming in.
        leavingEmpty_ = gone;
        gone->lower();
        return;
    }
    delete gone;
}

void BotsScreen::refresh() {
    const QList<BotRow> rows = hub_.rows();
    const bool animate = botsAnimate(ctx_) && isVisible();
    leaving_.removeAll(nullptr);
    QHash<QString, BotCard*> kept;
    for (const auto& c : cards_)
        if (c) kept.insert(c->bot().id, c);
    QList<QPointer<BotCard>> next;
    for (const BotRow& row : rows) {
        BotCard* card = kept.take(row.id);
        BotsHub* hub = &hub_;
        if (card) {
            card->setBot(row);
        } else {
            card = new BotCard(
                row, 300, 200, [hub, row] { hub->open(row); }, ctx_, now_, strip_);
            card->show();
            // A new bot comes in where the layout puts it (the others slide there).
            if (animate) AgentMotion::play(card, AgentMotion::cardAway(), true);
        }
        const auto draft = hub->draftFor(row.id);
        card->setDraft(draft ? std::optional<QString>(draft->text) : std::nullopt,
                       [hub, id = row.id] { hub->sendDraft(id); });
        next.append(card);
    }
    cards_ = next;
    for (BotCard* gone : std::as_const(kept))
        leave(gone, animate);
    if (rows.isEmpty()) {
        placed_.clear();
        if (leavingCards().isEmpty()) scroll_->hide();
        showEmpty(animate);
        return;
    }
    hideEmpty(animate);
    scroll_->show();
    scroll_->raise();
    layoutCards();
}

void BotsScreen::layoutCards() {
    scroll_->setGeometry(0, 4, width(), std::max(0, height() - 20));
    const QList<BotCard*> shown = cards();
    const int n = int(shown.size());
    // The area's own size: a hidden screen's viewport learns its size only when shown.
    const double w = cardWidth(scroll_->width(), n);
    const double h = std::max(0, scroll_->height() - 4);
    // Cards that were there already slide to their new places when the order changes.
    const bool slide = botsAnimate(ctx_);
    double x = 16;
    for (BotCard* card : shown) {
        card->setCardSize(w, h);
        card->moveTo(QPoint(int(std::round(x)), 4), slide && placed_.contains(card));
        // Later cards lie over earlier ones, whatever order they were made in, as they pass
        // one another while they slide.
        card->raise();
        x += w + 12;
    }
    placed_.clear();
    for (BotCard* card : shown)
        placed_.insert(card);
    // Cards on their way out keep their room until they have gone.
    double right = x - 12 + 16;
    for (const BotCard* card : leavingCards())
        right = std::max(right, double(card->geometry().right() + 1));
    strip_->resize(int(std::ceil(right)), scroll_->height());
}

void BotsScreen::resizeEvent(QResizeEvent*) {
    if (empty_) empty_->setGeometry(0, 4, width(), std::max(0, height() - 20));
    layoutCards();
}

} // namespace vetra
