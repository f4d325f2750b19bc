#include "VetraNative/Panel/Agents/AgentCard.h"

#include "VetraCore/Support/Text.h"

#include "VetraNative/Layers/PaintBands.h"

#include "VetraCore/Panel/Ago.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Panel/PlainFaces.h"
#include "VetraNative/Panel/Agents/AgentMascot.h"
#include "VetraNative/Panel/Agents/AgentMotion.h"
#include "VetraNative/Panel/Agents/AgentParts.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/KitShadow.h"
#include "VetraNative/Panel/Kit/KitTween.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/Kit/PaintCache.h"
#include "VetraNative/Panel/Kit/TextMeasure.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <cmath>
#include <utility>

namespace vetra {

namespace {

constexpr double pad = 16;
constexpr double headerH = 34;
constexpr double faceBoxH = 112;
constexpr double faceSide = 104;
constexpr double figuresH = 18;
const double faceRoom = MascotStage::hopRoom(faceSide);

QFont kfont(Theme::Face face, double size, double weight) { return Theme::font(face, size, weight); }

QFont folderFont() {
    QFont f = kfont(Theme::Face::display, 18, 600);
    f.setLetterSpacing(QFont::AbsoluteSpacing, -0.36 * spec(Theme::skin()).fonts.tracking);
    return f;
}

int keysBuilt = 0;

} // namespace

int AgentCard::shownKeysBuilt() { return keysBuilt; }

QString AgentCard::shownFolder(const QFont& font, double width) const {
    return TextMeasure::elided(font, Text::leftToRight(session_.folder), Qt::ElideRight, width);
}

QStringList AgentCard::drawnTexts() const {
    QStringList out{shownFolder(folderFont(), width() - 2 * pad), chip_->chip().text};
    out += placeAction(lastAction(session_, toneOf(session_).ink)).lines;
    return out;
}

AgentCard::LastAction AgentCard::lastAction(const LiveSession& s, const QString& toneInk) {
    LastAction a;
    const QString text = !s.detail.isEmpty() ? s.detail : s.said.value_or(QString());
    if (text.isEmpty()) return a;
    a.toolLine = s.activity == LiveActivity::tool && s.tool;
    const bool needs = SessionLook::needsYou(s);
    a.symbol = needs ? QStringLiteral("questionmark.bubble.fill")
               : a.toolLine ? ToolGlyph::name(s.tool)
                            : QStringLiteral("sparkle");
    a.symbolToken = needs ? QStringLiteral("ink-pink") : toneInk;
    // The agent's words as every view draws them: what it runs or asks to run revealed and
    // held left to right (an ask's command head and tail, as the pill's card shows it), what
    // it said revealed in an isolate of its own.
    if (needs) a.text = Text::shownCommand(text);
    else if (a.toolLine) a.text = Text::leftToRight(SessionLook::withoutToolName(text, s.tool));
    else a.text = Text::isolated(text);
    a.keepsEnd = needs;
    return a;
}

QString AgentCard::label(const LiveSession& s) {
    return QStringList{s.folder, productName(s.agent), ActivityWords::word(s.activity, s.tool, s.waitingFor)}.join(
        QStringLiteral(", "));
}

AgentCard::AgentCard(const LiveSession& session, double width, double height, std::function<void()> open,
                     TileContext& ctx, std::function<double()> now, QWidget* parent, NotchHideStore* hides)
    : QAbstractButton(parent), session_(session), width_(width), height_(height), ctx_(ctx), now_(std::move(now)) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    press_ = new PressStyle(this);
    face_ = new AgentFace(session_, faceSide, ctx_, this, faceRoom);
    chip_ = new StateChip(session_, false, ctx_, this);
    hidden_ = new HiddenFromNotch(session_.id, hides, this);
    hoverTween_ = new KitTween(this, 0);
    hoverTween_->onFrame = [this] { place(); };
    slideTween_ = new KitTween(this, 0);
    slideTween_->onFrame = [this] { move(int(std::round(slideTween_->value())), at_.y()); };
    connect(this, &QAbstractButton::clicked, this, [open = std::move(open)] {
        if (open) open();
    });
    setSession(session);
    setFixedSize(sizeHint());
}

void AgentCard::setSession(const LiveSession& session) {
    const MascotMode mascot = ThemeController::shared().mascot();
    // What the screen shows now, unless the mascot look changed under it (that repaints all).
    const bool sameLook = shownMascot_ == mascot;
    const Shown was = shown_;
    const QString wasAge = Ago::text(session_.lastActivityAt, now_());
    Shown next = shownOf(session);
    ++keysBuilt;
    const QRectF wasBox =
        sameLook && next.action != was.action ? placeAction(lastAction(session_, toneOf(session_).ink)).box : QRectF();
    session_ = session;
    shown_ = std::move(next);
    shownMascot_ = mascot;
    TileEnvironment::setInk(this, TokenStyle{toneOf(session_).ink});
    setAccessibleName(label(session_));
    face_->setSession(session_);
    chip_->setSession(session_);
    hidden_->setId(session_.id);
    place();
    // A store change reaches every card of the row, and most of them draw what they drew: a
    // card repaints (with all that shows through it behind) only where its own words, figures
    // or colours changed. While an agent writes that is its last action and its figures, away
    // from its face, which then goes on painting its steps alone over what lies beneath.
    if (!sameLook || was.whole != shown_.whole) {
        update();
        return;
    }
    const QRegion parts = changedParts(was, wasAge, wasBox);
    if (parts.isEmpty()) return;
    wordsChanged_ = true;
    update(parts);
}

QRegion AgentCard::changedParts(const Shown& was, const QString& wasAge, const QRectF& wasBox) const {
    // Bands across the card, reaching past what they hold by the lift (the card draws up to 2
    // points higher while hovered) and a pixel of smoothed edge.
    const auto band = [this](double top, double bottom) {
        const int y0 = int(std::floor(top - 3)), y1 = int(std::ceil(bottom + 2));
        return QRect(0, y0, width(), y1 - y0) & rect();
    };
    QRegion parts;
    if (was.header != shown_.header || wasAge != Ago::text(session_.lastActivityAt, now_()))
        parts += band(0, pad + headerH);
    if (was.folder != shown_.folder) {
        const double folderTop = pad + headerH + faceBoxH + 4;
        parts += band(folderTop, folderTop + QFontMetricsF(folderFont()).height());
    }
    if (was.action != shown_.action) {
        const QRectF box = wasBox | placeAction(lastAction(session_, toneOf(session_).ink)).box;
        if (!box.isEmpty()) parts += band(box.top(), box.bottom());
    }
    if (was.figures != shown_.figures) parts += band(height() - pad - figuresH, height());
    return parts;
}

const AgentCard::Shown& AgentCard::shown() {
    const MascotMode mascot = ThemeController::shared().mascot();
    if (shownMascot_ != mascot) {
        shown_ = shownOf(session_);
        ++keysBuilt;
        shownMascot_ = mascot;
    }
    return shown_;
}

void AgentCard::setCardSize(double width, double height) {
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    setFixedSize(sizeHint());
    place();
}

void AgentCard::moveTo(const QPoint& at, bool slide) {
    const bool moving = slideTween_->moving();
    if (at == at_ && (moving || pos() == at)) return;
    at_ = at;
    if (!slide || (!moving && pos().x() == at.x())) {
        slideTween_->set(at.x());
        move(at);
        return;
    }
    if (!moving) slideTween_->set(x());
    slideTween_->animate(at.x(), AgentMotion::panelAnimation());
    move(int(std::round(slideTween_->value())), at.y());
}

QSize AgentCard::sizeHint() const { return QSize(int(std::round(width_)), int(std::round(height_))); }

bool AgentCard::event(QEvent* e) {
    if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverMove || e->type() == QEvent::HoverLeave) {
        const bool on = e->type() != QEvent::HoverLeave && ctx_.panelOpen();
        if (on != hover_) {
            hover_ = on;
            hoverTween_->animate(on ? 1 : 0, AgentMotion::panelAnimation());
            place();
            update();
        }
    }
    return QAbstractButton::event(e);
}

void AgentCard::resizeEvent(QResizeEvent*) { place(); }

double AgentCard::lift() const { return 2 * hoverTween_->value(); }

void AgentCard::place() {
    const double lift = -this->lift();
    const double faceTop = pad + headerH;
    // The face's widget reaches above its square into the header's foot, room for its hop.
    face_->move(int(std::round(width() / 2.0 - faceSide / 2)),
                int(std::round(faceTop + (faceBoxH - faceSide) / 2 + lift - faceRoom)));
    const double folderTop = faceTop + faceBoxH + 4;
    const double folderH = QFontMetricsF(folderFont()).height();
    const QSize chip = chip_->sizeHint();
    chip_->setGeometry(int(pad), int(std::round(folderTop + folderH + 8 + lift)), chip.width(), chip.height());
    const QSize hidden = hidden_->sizeHint();
    hidden_->setGeometry(int(pad), chip_->geometry().bottom() + 1 + 6, hidden.width(), hidden.height());
}

void AgentCard::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const QTransform resting = p.transform();
    press_->apply(p, QRectF(rect()));
    // Pressed, the card shrinks and dims; painted whole at rest (it changed, a scroll brought
    // it in), it is drawn as it is: a picture would be drawn and then copied, twice the pixels.
    const QRect part = event->region().boundingRect();
    const bool whole = qint64(part.width()) * part.height() * 10 >= qint64(width()) * height() * 9;
    // The repaint a change of its words asked for covers only what changed: a new picture of
    // the whole card for it would draw everything else again. Another part repainted before the
    // next change (a step of the face beneath that cannot paint alone) draws the picture.
    const bool wordsChanged = std::exchange(wordsChanged_, false);
    if (p.transform() != resting || p.opacity() < 1 || ((whole || wordsChanged) && !slideTween_->moving())) {
        p.setRenderHint(QPainter::Antialiasing);
        paintCard(p);
        return;
    }
    // The card copies its last picture while nothing that shows on it has changed, for a part
    // of it (a pulse of its face, a neighbour's shadow) or the whole while it slides to a new
    // place in the row: drawing anew (shadow, fills, text) costs several times what
    // copying does. A store change that leaves its words and figures as they were keeps it.
    // The picture is kept at the pixels the painter draws to: a card rendered into a picture
    // of the panel at another scale than its screen's (a morph's frames, a shot) stays sharp.
    const QTransform device = p.deviceTransform();
    const bool plain = device.type() <= QTransform::TxScale && device.m11() > 0 && device.m11() == device.m22();
    const double dpr = plain ? device.m11() : (p.device() ? p.device()->devicePixelRatioF() : 1);
    // Compared as they are, not joined into a key: a mascot's step or a halo's pulse repaints
    // the card under it ten times a second, and all that changes between two steps is nothing.
    Look look{shown(), Ago::text(session_.lastActivityAt, now_()), hoverTween_->value(), ThemeController::scheme(),
              Theme::style(), Theme::skin(), dpr};
    if (look != pictureLook_ || picture_.size() != size() * dpr) {
        picture_ = QImage(size() * dpr, QImage::Format_ARGB32_Premultiplied);
        picture_.setDevicePixelRatio(dpr);
        picture_.fill(Qt::transparent);
        QPainter ip(&picture_);
        ip.setRenderHint(QPainter::Antialiasing);
        paintCard(ip);
        ip.end();
        pictureCover_.forget();
        pictureLook_ = std::move(look);
    }
    // One picture pixel to one device pixel: through the painter's pixel ratio the engine
    // would filter the picture as if it were scaled, several times the cost of a copy.
    if (plain) {
        drawPixelsInBands(p, device.map(QPointF(0, 0)).toPoint(), picture_, pictureCover_.forCopy(picture_));
        return;
    }
    p.drawImage(QPointF(0, 0), picture_);
}

AgentCard::Shown AgentCard::shownOf(const LiveSession& s) {
    const SessionLook::Tone tone = toneOf(s);
    const LastAction last = lastAction(s, tone.ink);
    const QChar gap(0x1f);
    return Shown{QStringList{QString::number(int(SessionLook::brand(s))), productName(s.agent), s.model.value_or(QString())}
                     .join(gap),
                 s.folder,
                 QStringList{last.symbol, last.symbolToken, last.text, QString::number(int(last.toolLine))}.join(gap),
                 Ago::tokens(s.tokens) + gap + QString::number(s.turns),
                 QStringList{QString::number(int(SessionLook::needsYou(s))), tone.ground, tone.ink}.join(gap)};
}

AgentCard::ActionPlace AgentCard::placeAction(const LastAction& last) const {
    ActionPlace a;
    if (last.text.isEmpty()) return a;
    const double inner = width() - 2 * pad;
    const double figuresY = height() - pad - figuresH;
    a.textW = inner - 20 - 16 - 8;
    a.font = last.toolLine ? kfont(Theme::Face::mono, 12, 500) : kfont(Theme::Face::text, 13, 500);
    // A tool line is cut in its middle; an ask's command keeps its end on its last line.
    a.lines = last.toolLine ? QStringList{TextMeasure::elided(a.font, last.text, Qt::ElideMiddle, a.textW)}
              : last.keepsEnd ? TextMeasure::keptEnd(a.font, last.text, a.textW, 2)
                              : TextMeasure::wrapped(a.font, last.text, a.textW, 2);
    a.lineH = QFontMetricsF(a.font).lineSpacing();
    const double boxH = std::max(34.0, a.lines.size() * a.lineH + 16);
    a.box = QRectF(pad, figuresY - 12 - boxH, inner, boxH);
    return a;
}

void AgentCard::paintCard(QPainter& p) {
    const ThemeName scheme = ThemeController::scheme();
    const SessionLook::Tone tone = toneOf(session_);
    const double rise = hoverTween_->value();
    const double lift = -2 * rise;
    QRectF card(0, 0, width(), height());
    p.translate(0, lift);
    const double radius = spec(Theme::skin()).radii.tile;
    QPainterPath shape;
    shape.addRoundedRect(card.adjusted(0, 0, 0, 0), radius, radius);
    // The resting shadow gives way to the raised one as the card lifts.
    const QColor ground = TokenStyle::resolved(tone.ground, scheme);
    paintLiftShadow(p, card, radius, rise, scheme, ground.alpha() == 255);
    fillSolidPath(p, shape, ground);
    paintDarkSheen(p, shape, scheme);
    p.save();
    // Everything inside keeps the card's padding, clear of the corners' cut: a clip to the
    // bounds gives the rounded outline's pixels without rasterising the outline at every paint.
    p.setClipRect(card);

    const QColor ink = TokenStyle::resolved(QStringLiteral("ink"), scheme);
    const QColor muted = TokenStyle::resolved(QStringLiteral("muted-deep"), scheme);
    const double inner = width() - 2 * pad;

    // Header: badge, product and model, age.
    paintAgentBadge(p, QRectF(pad, pad + 2, 30, 30), SessionLook::brand(session_), scheme);
    // Texts are measured once per font and text and drawn through the kit's pictures: after a
    // store change most of a card's words are the ones it showed before.
    const QString age = Ago::text(session_.lastActivityAt, now_());
    QFont ageFont = kfont(Theme::Face::text, 12, 500);
    const double ageW = TextMeasure::advance(ageFont, age);
    PaintCache::text(p, QRectF(pad + inner - ageW, pad, ageW + 1, headerH), Qt::AlignVCenter | Qt::AlignRight, age,
                     ageFont, muted);
    const double nameX = pad + 30 + 10;
    const double nameW = std::max(0.0, inner - 40 - ageW - 4);
    const QFont nameFont = kfont(Theme::Face::text, 13, 600);
    const QFont modelFont = kfont(Theme::Face::text, 12, 500);
    const double nameH = QFontMetricsF(nameFont).height();
    const double modelH = session_.model ? QFontMetricsF(modelFont).height() : 0;
    double y = pad + (headerH - nameH - modelH) / 2;
    PaintCache::text(p, QRectF(nameX, y, nameW, nameH), Qt::AlignLeft | Qt::AlignVCenter,
                     TextMeasure::elided(nameFont, productName(session_.agent), Qt::ElideRight, nameW), nameFont, ink);
    if (session_.model) {
        PaintCache::text(p, QRectF(nameX, y + nameH, nameW, modelH), Qt::AlignLeft | Qt::AlignVCenter,
                         TextMeasure::elided(modelFont, *session_.model, Qt::ElideRight, nameW), modelFont, muted);
    }

    // Folder title under the face.
    const double folderTop = pad + headerH + faceBoxH + 4;
    const QFont ff = folderFont();
    PaintCache::text(p, QRectF(pad, folderTop, inner, QFontMetricsF(ff).height()), Qt::AlignLeft | Qt::AlignVCenter,
                     shownFolder(ff, inner), ff, ink);

    // Figures row at the bottom.
    const double figuresY = height() - pad - figuresH;
    double x = pad;
    const QFont monoFig = kfont(Theme::Face::mono, 12, 600);
    const QFont labelFont = kfont(Theme::Face::text, 12, 500);
    auto figure = [&](const QString& symbol, const QString& value, const QString& label) {
        paintSym(p, QRectF(x, figuresY, 10, figuresH), symbol, 10, muted);
        x += 14;
        const double vw = TextMeasure::advance(monoFig, value);
        PaintCache::text(p, QRectF(x, figuresY, vw + 1, figuresH), Qt::AlignVCenter | Qt::AlignLeft, value, monoFig, ink);
        x += vw + 4;
        const double lw = TextMeasure::advance(labelFont, label);
        PaintCache::text(p, QRectF(x, figuresY, lw + 1, figuresH), Qt::AlignVCenter | Qt::AlignLeft, label, labelFont,
                         muted);
        x += lw + 12;
    };
    figure(QStringLiteral("sparkles"), Ago::tokens(session_.tokens), QStringLiteral("tokens"));
    figure(QStringLiteral("arrow.triangle.2.circlepath"), QString::number(session_.turns),
           session_.turns == 1 ? QStringLiteral("turn") : QStringLiteral("turns"));
    paintSym(p, QRectF(pad + inner - 12 + 2 * rise, figuresY, 12, figuresH), QStringLiteral("chevron.right"),
             11, muted);

    // The latest action, just above the figures.
    const LastAction last = lastAction(session_, tone.ink);
    if (const ActionPlace action = placeAction(last); !action.box.isEmpty()) {
        const QRectF& box = action.box;
        // The see-through box is the same on most cards and from one change to the next: it is
        // copied from its kept picture rather than drawn through a picture of its own each time.
        const QColor veilColour = TokenStyle::resolved(QStringLiteral("veil"), scheme);
        const QString veilKey = QStringList{QStringLiteral("card-veil"), QString::number(box.width()),
                                            QString::number(box.height()), QString::number(veilColour.rgba())}
                                    .join(QChar(0x1f));
        PaintCache::paint(p, box, veilKey, [&](QPainter& q) {
            QPainterPath veil;
            veil.addRoundedRect(box, 12, 12);
            fillSolidPath(q, veil, veilColour);
        });
        paintSym(p, QRectF(box.left() + 10, box.top() + 8, 16, 18), last.symbol, 12,
                 TokenStyle::resolved(last.symbolToken, scheme));
        double ty = box.top() + 8;
        for (const QString& l : action.lines) {
            PaintCache::text(p, QRectF(box.left() + 10 + 16 + 8, ty, action.textW, std::max(action.lineH, 18.0)),
                             Qt::AlignLeft | Qt::AlignVCenter, l, action.font, ink);
            ty += action.lineH;
        }
    }
    p.restore();

    if (SessionLook::needsYou(session_)) {
        QColor pink = TokenStyle::resolved(QStringLiteral("pink"), scheme);
        pink.setAlphaF(pink.alphaF() * 0.8f);
        // See-through, the ring's rows are blended run by run, and drawn straight onto the
        // card the engine hands them to its thread pool and waits for it; a kept picture of
        // the ring is copied in bands instead.
        const QString key = QStringList{QStringLiteral("card-ring"), QString::number(card.width()),
                                        QString::number(card.height()), QString::number(radius),
                                        QString::number(pink.rgba())}
                                .join(QChar(0x1f));
        PaintCache::paint(p, card, key, [&](QPainter& q) {
            QPainterPath inset;
            inset.addRoundedRect(card.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
            q.setPen(QPen(pink, 2));
            q.setBrush(Qt::NoBrush);
            q.drawPath(inset);
        });
    }
}

} // namespace vetra
