#include "VetraNative/Mail/Views/MailBody.h"

#include "VetraCore/Mail/MailStages.h"
#include "VetraCore/Mail/MailText.h"
#include "VetraNative/Mail/Views/MailParts.h"
#include "VetraNative/Mail/Views/MailTile.h"
#include "VetraNative/Panel/Agents/AgentMotion.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/Choice.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Panel/Kit/IconViews.h"
#include "VetraNative/Panel/Kit/KitTween.h"
#include "VetraNative/Panel/Tiles/LifeParts.h"
#include "VetraNative/Panel/Tiles/StatusText.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Panel/Tiles/TileScroll.h"
#include "VetraNative/Shell/ShellActions.h"
#include "VetraNative/Theme/SymbolIcons.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace vetra {

namespace mailbodydetail {

// Lines enough for the longest preview the gate hands out, at the card's narrowest.
constexpr int previewLines = 80;

QString sectionDot(const QString& key) {
    if (key == QLatin1String("now")) return QStringLiteral("mail-now-ink");
    if (key == QLatin1String("today")) return QStringLiteral("mail-today-ink");
    if (key == QLatin1String("thisWeek")) return QStringLiteral("mail-week-ink");
    if (key == QLatin1String("suspicious")) return QStringLiteral("ink-pink");
    return QStringLiteral("wash-3");
}

// The name a card's action line goes by, so its outcome can take its place.
QString actionLineName(const QString& cardId) { return QStringLiteral("mail-action:") + cardId; }

QString urgencySection(Urgency u) {
    switch (u) {
    case Urgency::now: return QStringLiteral("now");
    case Urgency::today: return QStringLiteral("today");
    case Urgency::this_week: return QStringLiteral("thisWeek");
    default: return QString();
    }
}

// A filled circle of a colour token.
class MailDot : public QWidget {
public:
    MailDot(const QString& token, double size, QWidget* parent) : QWidget(parent), token_(token) {
        setFixedSize(int(size), int(size));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(TokenStyle::resolved(token_, tileScheme(this)));
        p.drawEllipse(QRectF(rect()));
    }

private:
    QString token_;
};

// A symbol of a token in a square of its own.
class MailSymbol : public QWidget {
public:
    MailSymbol(const QString& symbol, double size, const QString& token, QWidget* parent)
        : QWidget(parent), symbol_(symbol), token_(token) {
        setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        SymbolIcons::paint(p, QRectF(rect()), symbol_, TokenStyle::resolved(token_, tileScheme(this)));
    }

private:
    QString symbol_, token_;
};

// The kit's round badge of a symbol (the model-key row's key).
class MailBadge : public QWidget {
public:
    MailBadge(const QString& symbol, double size, QWidget* parent) : QWidget(parent), symbol_(symbol) {
        setFixedSize(int(size), int(size));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintSymbolBadge(p, QRectF(rect()), symbol_, TileEnvironment::ink(this), tileScheme(this));
    }

private:
    QString symbol_;
};

// The green tick of an outcome line, 0.7 of the kit's check mark in a 14-point square.
class DoneMark : public QWidget {
public:
    explicit DoneMark(QWidget* parent) : QWidget(parent) { setFixedSize(14, 14); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double side = 14 / 0.7;
        const QRectF square(7 - side / 2, 7 - side / 2, side, side);
        p.translate(7, 7);
        p.scale(0.7, 0.7);
        p.translate(-7, -7);
        paintCheckMark(p, square, true, TokenStyle{QStringLiteral("ink-green")}, tileScheme(this));
    }
};

// A group's header: dot, name, count and a chevron that turns as the group opens or closes.
class SectionHeader : public QAbstractButton {
public:
    SectionHeader(const QString& key, const QString& label, int count, bool open, std::optional<bool> was,
                  QWidget* parent)
        : QAbstractButton(parent), key_(key), label_(label), count_(count), open_(open) {
        setFixedHeight(28);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(label);
        setAccessibleDescription(open ? QStringLiteral("expanded") : QStringLiteral("collapsed"));
        press_ = new PressStyle(this);
        // The chevron starts where the last build left it and turns to where it belongs now.
        turn_ = new KitTween(this, was.value_or(open) ? 1 : 0);
        turn_->animate(open ? 1 : 0, AgentMotion::panelAnimation());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        press_->apply(p, QRectF(rect()));
        const ThemeName scheme = tileScheme(this);
        const double mid = height() / 2.0;
        p.setPen(Qt::NoPen);
        p.setBrush(TokenStyle::resolved(sectionDot(key_), scheme));
        p.drawEllipse(QRectF(0, mid - 3.5, 7, 7));
        QFont name = Theme::font(Theme::Face::display, 13, 600);
        name.setLetterSpacing(QFont::AbsoluteSpacing, -0.13 * spec(Theme::skin()).fonts.tracking);
        p.setFont(name);
        p.setPen(TokenStyle::resolved(count_ > 0 ? QStringLiteral("ink") : QStringLiteral("muted-deep"), scheme));
        p.drawText(QRectF(15, 0, width() - 15, height()), Qt::AlignLeft | Qt::AlignVCenter, label_);
        const QColor muted = TokenStyle::resolved(QStringLiteral("muted-deep"), scheme);
        p.save();
        p.translate(width() - 4.5, mid);
        p.rotate(-90 * (1 - turn_->value()));
        SymbolIcons::paint(p, QRectF(-4.5, -4.5, 9, 9), QStringLiteral("chevron.down"), muted);
        p.restore();
        p.setFont(Theme::font(Theme::Face::figures, 13, 600));
        p.setPen(muted);
        p.drawText(QRectF(0, 0, width() - 17, height()), Qt::AlignRight | Qt::AlignVCenter, QString::number(count_));
    }

private:
    QString key_, label_;
    int count_;
    bool open_;
    PressStyle* press_;
    KitTween* turn_;
};

QWidget* padded(QWidget* view, int top, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, top, 0, 0);
    view->setParent(box);
    column->addWidget(view);
    return box;
}

// The segments of a bar, one place per count whether shown or not: where each starts and
// how wide it is (0 for a count of none).
QList<std::pair<double, double>> barPlaces(const QList<int>& counts, double width) {
    const QList<double> sizes = UrgencyBar::widths(counts[0], counts[1], counts[2], counts[3], width);
    QList<std::pair<double, double>> out;
    double x = 0;
    qsizetype i = 0;
    for (int c : counts) {
        if (c <= 0) {
            out.append({x, 0});
            continue;
        }
        out.append({x, sizes[i]});
        x += sizes[i] + 2;
        ++i;
    }
    return out;
}

} // namespace mailbodydetail

using namespace mailbodydetail;

// --- urgency bar ----------------------------------------------------------------------------

UrgencyBar::UrgencyBar(int now, int today, int week, int rest, QWidget* parent)
    : QWidget(parent), counts_{now, today, week, rest} {
    setFixedHeight(6);
    setAccessibleName(QStringLiteral("%1 now, %2 today, %3 this week").arg(now).arg(today).arg(week));
}

void UrgencyBar::moveFrom(const QList<int>& counts) {
    if (counts.size() != 4 || counts == counts_) return;
    from_ = counts;
    move_ = new KitTween(this, 0);
    move_->animate(1, AgentMotion::panelAnimation());
}

QList<double> UrgencyBar::widths(int now, int today, int week, int rest, double width) {
    QList<int> counts;
    for (int c : {now, today, week, rest})
        if (c > 0) counts.append(c);
    const double total = std::max(1, now + today + week + rest);
    const double room = counts.size() >= 2 ? width - 2.0 * double(counts.size() - 1) : width;
    QList<double> out;
    for (int c : counts)
        out.append(std::max(6.0, c * room / total));
    return out;
}

void UrgencyBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = tileScheme(this);
    const QRectF bar = rect();
    const double r = bar.height() / 2;
    QPainterPath track;
    track.addRoundedRect(bar, r, r);
    p.setClipPath(track);
    p.fillPath(track, TokenStyle::resolved(QStringLiteral("wash-1"), scheme));
    static const QString tokens[] = {QStringLiteral("mail-now-ink"), QStringLiteral("mail-today-ink"),
                                     QStringLiteral("mail-week-ink"), QStringLiteral("wash-2")};
    const auto to = barPlaces(counts_, bar.width());
    const double t = move_ && !from_.isEmpty() ? move_->value() : 1;
    const auto from = t < 1 ? barPlaces(from_, bar.width()) : to;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        const double x = from[i].first + (to[i].first - from[i].first) * t;
        const double w = from[i].second + (to[i].second - from[i].second) * t;
        if (w <= 0.01) continue;
        p.setBrush(TokenStyle::resolved(tokens[i], scheme));
        p.drawRoundedRect(QRectF(x, 0, w, bar.height()), r, r);
    }
}

// --- body -----------------------------------------------------------------------------------

MailBody::MailBody(MailTile& tile, QWidget* parent) : QWidget(parent), tile_(tile), frame_(new QVBoxLayout(this)) {
    frame_->setContentsMargins(0, 0, 0, 0);
    connect(&tile, &MailTile::changed, this, &MailBody::rebuild);
    rebuild();
}

MailBody::Layout MailBody::decide(const std::optional<MailView>& view, bool hasDashboard) {
    if (view && hasDashboard) return Layout::inbox;
    if (view && (view->connection == QLatin1String("not_connected") ||
                 view->connection == QLatin1String("needs_client")))
        return Layout::notConnected;
    if (view && view->problem) return Layout::problem;
    return Layout::waiting;
}

const std::optional<MailView>& MailBody::sampleInbox() {
    static const std::optional<MailView> sample = RenderStages::inbox();
    return sample;
}

void MailBody::rebuild() {
    if (built_ && content_) {
        // A proposal that has just ended: its action line cross-fades into the outcome.
        for (auto it = tile_.done().cbegin(); it != tile_.done().cend(); ++it)
            if (!doneWas_.contains(it.key()))
                leaveInPlace(content_->findChild<QWidget*>(actionLineName(it.key())), this, true);
        // A card whose proposal gave way to another: the old line cross-fades into the new.
        if (const auto& v = tile_.view())
            for (auto it = actionsWas_.cbegin(); it != actionsWas_.cend(); ++it)
                if (const auto now = fromJSON<MailAction>(v->actions.value(it.key())); now && now->id != it.value())
                    leaveInPlace(content_->findChild<QWidget*>(actionLineName(it.key())), this, true);
        // A group that has just closed lets its rows leave with the kit's removal.
        for (const QString& key : std::as_const(openWas_))
            if (!tile_.openSections().contains(key))
                leaveInPlace(content_->findChild<QWidget*>(QStringLiteral("mail-list:") + key), this);
    }
    const std::optional<MailView>& v = tile_.view();
    const std::optional<MailDashboard> board = tile_.dashboard();
    const Layout was = shown_;
    shown_ = decide(v, board.has_value());
    QWidget* next = nullptr;
    switch (shown_) {
    case Layout::inbox: next = inbox(*v, *board); break;
    case Layout::notConnected: next = notConnected(*v); break;
    case Layout::problem: next = problem(*v); break;
    case Layout::waiting: next = waiting(v); break;
    }
    if (was == shown_) keepScroll(content_, next);
    replaceFace(frame_, content_, next);
    // A new layout comes in with the kit's swap; the same layout built again stays put.
    if (built_ && was != shown_ && isVisible()) AgentMotion::play(content_, AgentMotion::swapAway(), true);
    built_ = true;
    openWas_ = tile_.openSections();
    doneWas_ = tile_.done();
    actionsWas_.clear();
    if (v)
        for (auto it = v->actions.cbegin(); it != v->actions.cend(); ++it)
            if (const auto a = fromJSON<MailAction>(it.value())) actionsWas_.insert(it.key(), a->id);
    if (board)
        countsWas_ = {int(board->now.size()), int(board->today.size()), int(board->thisWeek.size()),
                      int(board->waitingOnMe.size() + board->fyi.size() + board->suspicious.size())};
}

QWidget* MailBody::hero(const MailDashboard& board, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const int need = int(board.now.size() + board.today.size());

    auto* control = new QWidget;
    auto* controlRow = new QHBoxLayout(control);
    controlRow->setContentsMargins(0, 0, 0, 0);
    controlRow->setSpacing(6);
    if (tile_.busy()) controlRow->addWidget(new WorkingDots(QStringLiteral("muted-deep"), control));
    auto* triage = new PindleButton(tile_.busy() ? QStringLiteral("Reading") : QStringLiteral("Triage"),
                                    tile_.busy() ? QString() : QStringLiteral("sparkles"), PindleButton::Kind::primary,
                                    true, [this] { tile_.runTriage(false); }, control);
    triage->setEnabled(!tile_.busy());
    controlRow->addWidget(triage);
    column->addWidget(new MailHeroRow(need, need ? QStringLiteral("need you") : QStringLiteral("all clear"),
                                      QStringLiteral("now or today"), control, box));

    const QList<int> counts{int(board.now.size()), int(board.today.size()), int(board.thisWeek.size()),
                            int(board.waitingOnMe.size() + board.fyi.size() + board.suspicious.size())};
    auto* bar = new UrgencyBar(counts[0], counts[1], counts[2], counts[3], box);
    if (!countsWas_.isEmpty()) bar->moveFrom(countsWas_);
    column->addWidget(bar);

    auto* legend = new QHBoxLayout;
    legend->setSpacing(12);
    const QList<std::tuple<QString, int, QString>> items{{QStringLiteral("Now"), counts[0], QStringLiteral("mail-now-ink")},
                                                         {QStringLiteral("Today"), counts[1], QStringLiteral("mail-today-ink")},
                                                         {QStringLiteral("This week"), counts[2], QStringLiteral("mail-week-ink")}};
    for (const auto& [label, count, token] : items) {
        auto* item = new QHBoxLayout;
        item->setSpacing(5);
        item->addWidget(new MailDot(token, 6, box));
        for (StatusText* t : {MailParts::text(QString::number(count), 12, 600, QStringLiteral("ink"), box, 1,
                                              Theme::Face::figures),
                              MailParts::text(label, 12, 600, QStringLiteral("muted-deep"), box)}) {
            t->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            item->addWidget(t);
        }
        legend->addLayout(item);
    }
    legend->addStretch(1);
    column->addLayout(legend);
    return box;
}

QList<MailBody::Mark> MailBody::marks(const MailCard& card, bool needsKey, const QString& section) {
    QList<Mark> out;
    // Its urgency, where the row stands in another group than its urgency's own.
    const QString own = urgencySection(card.urgency);
    if (!own.isEmpty() && own != section) {
        static const QMap<Urgency, std::tuple<QString, QString, QString>> chips{
            {Urgency::now, {QStringLiteral("Now"), QStringLiteral("mail-now"), QStringLiteral("mail-now-ink")}},
            {Urgency::today, {QStringLiteral("Today"), QStringLiteral("mail-today"), QStringLiteral("mail-today-ink")}},
            {Urgency::this_week, {QStringLiteral("This week"), QStringLiteral("mail-week"), QStringLiteral("mail-week-ink")}}};
        const auto& [label, bg, ink] = chips[card.urgency];
        out << Mark{label, std::nullopt, bg, ink, QString()};
    }
    // Where it was sorted, when no model read it.
    if (card.source == VerdictSource::local)
        out << Mark{QStringLiteral("On device"), QStringLiteral("lock.fill"), QStringLiteral("veil"), QStringLiteral("muted-deep"),
                    QStringLiteral("This body never reached a model.")};
    else if (card.source == VerdictSource::rules && !needsKey)
        out << Mark{QStringLiteral("Rules"), QStringLiteral("list.bullet"), QStringLiteral("veil"), QStringLiteral("muted-deep"),
                    QStringLiteral("Sorted by its headers on this computer. No model read it.")};
    return out;
}

QWidget* MailBody::row(const MailCard& card, const std::optional<MailAction>& action, bool needsKey,
                       const QString& key, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("mail-row:") + card.id);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(0, 8, 0, 8);
    line->setSpacing(10);
    line->addWidget(new MailAvatar(card.sender, card.senderEmail, 30, box), 0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    text->setSpacing(3);

    auto* first = new QHBoxLayout;
    first->setSpacing(6);
    StatusText* sender = MailParts::text(card.sender, 13, 600, QStringLiteral("ink"), box);
    sender->setToolTip(card.subject);
    sender->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    first->addWidget(sender, 0);
    if (card.vip) first->addWidget(new MailSymbol(QStringLiteral("star.fill"), 9, QStringLiteral("ink-amber"), box));
    first->addStretch(1);
    first->addSpacing(4);
    for (const Mark& mark : marks(card, needsKey, key)) {
        auto* chip = new MailChip(mark.text, mark.symbol, mark.bg, mark.ink, box);
        if (!mark.tip.isEmpty()) chip->setToolTip(mark.tip);
        first->addWidget(chip);
    }
    text->addLayout(first);
    text->addWidget(MailParts::text(card.summary, 13, 400, QStringLiteral("muted-deep"), box, 2));

    QWidget* third = nullptr;
    if (const auto doneLine = tile_.done().value(card.id); !doneLine.isEmpty()) {
        third = new QWidget(box);
        third->setObjectName(QStringLiteral("mail-outcome:") + card.id);
        auto* outcome = new QHBoxLayout(third);
        outcome->setContentsMargins(0, 4, 0, 0);
        outcome->setSpacing(6);
        outcome->addWidget(new DoneMark(third), 0, Qt::AlignVCenter);
        outcome->addWidget(MailParts::text(doneLine, 13, 500, QStringLiteral("ink"), third, 4), 1);
        text->addWidget(third);
        // The outcome takes the action's place with the kit's swap, once, when it is new.
        if (doneWas_.value(card.id) != doneLine) AgentMotion::play(third, AgentMotion::swapAway(), true);
    } else if (action) {
        third = new QWidget(box);
        third->setObjectName(actionLineName(card.id));
        auto* column = new QVBoxLayout(third);
        column->setContentsMargins(0, 4, 0, 0);
        column->setSpacing(6);
        auto* act = new QHBoxLayout;
        act->setSpacing(6);
        act->addWidget(new MailSymbol(action->kind.contains(QLatin1String("reply"))
                                          ? QStringLiteral("arrowshape.turn.up.left.fill")
                                          : QStringLiteral("wand.and.stars"),
                                      11, QStringLiteral("ink-pink"), third));
        StatusText* title = MailParts::text(action->title, 13, 600, QStringLiteral("ink"), third);
        title->setToolTip(action->detail);
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        act->addWidget(title, 1);
        const MailAction chosen = *action;
        act->addWidget(new IconButton(QStringLiteral("xmark"), QStringLiteral("Deny"), false, 26, std::nullopt,
                                      [this, chosen] { tile_.resolve(chosen, false); }, third));
        act->addWidget(new IconButton(QStringLiteral("checkmark"), QStringLiteral("Approve"), true, 26, std::nullopt,
                                      [this, chosen] { tile_.resolve(chosen, true); }, third));
        column->addLayout(act);
        // A written reply waits on the card for the user to read before it may be saved: all
        // of it, line by line as written (the preview is cut to the gate's limit already).
        if (action->preview && chosen.kind == QLatin1String("mail.createDraft")) {
            StatusText* preview =
                MailParts::text(*action->preview, 12, 400, QStringLiteral("ink"), third, previewLines);
            preview->setObjectName(QStringLiteral("mail-preview:") + card.id);
            column->addWidget(preview);
        }
        // The last try failed: why, under the proposal that is still there to try again.
        if (const QString failure = tile_.failed().value(card.id); !failure.isEmpty())
            column->addWidget(failureLine(card.id, failure, third));
        text->addWidget(third);
        // A proposal that took another's place comes in with the kit's swap.
        if (const auto was = actionsWas_.constFind(card.id); was != actionsWas_.cend() && *was != action->id)
            AgentMotion::play(third, AgentMotion::swapAway(), true);
    } else if (const QString failure = tile_.failed().value(card.id); !failure.isEmpty()) {
        // Nothing is left to try (it was dealt with elsewhere): the failure stands alone.
        text->addWidget(failureLine(card.id, failure, box));
    }
    line->addLayout(text, 1);
    return box;
}

QWidget* MailBody::failureLine(const QString& cardId, const QString& sentence, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("mail-failure:") + cardId);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 2, 0, 0);
    row->setSpacing(6);
    row->addWidget(new MailSymbol(QStringLiteral("exclamationmark.triangle.fill"), 12,
                                  QStringLiteral("mail-now-ink"), box),
                   0, Qt::AlignTop);
    row->addWidget(MailParts::text(sentence, 12, 500, QStringLiteral("mail-now-ink"), box, 4), 1);
    return box;
}

QWidget* MailBody::section(const QString& key, const QString& label, const QList<MailCard>& cards,
                           const MailView* view, QWidget* parent, const MailView* sample) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // The sample behind an invitation is always open and takes no clicks.
    const bool open = !view || tile_.openSections().contains(key);
    const std::optional<bool> was = view && built_ ? std::optional<bool>(openWas_.contains(key)) : std::nullopt;
    auto* header = new SectionHeader(key, label, int(cards.size()), open, was, box);
    if (view) QObject::connect(header, &QAbstractButton::clicked, box, [this, key] { tile_.toggleSection(key); });
    else header->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(header);
    if (open && !cards.isEmpty()) {
        auto* list = new QWidget(box);
        list->setObjectName(QStringLiteral("mail-list:") + key);
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        bool first = true;
        for (const MailCard& card : cards) {
            if (!first) rows->addWidget(MailParts::rule(list));
            first = false;
            const MailView* holder = view ? view : sample;
            const auto action = holder ? fromJSON<MailAction>(holder->actions.value(card.id)) : std::nullopt;
            rows->addWidget(row(card, action, view && view->needsKey, key, list));
        }
        column->addWidget(list);
        // A group that has just opened brings its rows in with the kit's insertion.
        if (was == false) AgentMotion::play(list, AgentMotion::cardAway(), true);
    }
    return box;
}

QWidget* MailBody::keyRow(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new MailBadge(QStringLiteral("key.fill"), 26, box));
    StatusText* line = MailParts::text(MailText::needsKeyLine, 13, 500, QStringLiteral("ink"), box, 3);
    line->setToolTip(MailText::rulesLine);
    row->addWidget(line, 1);
    row->addWidget(new PindleButton(QStringLiteral("Add key"), QString(), PindleButton::Kind::soft, true,
                                    [shell = tile_.shell()] { ShellActions::openSetup(shell, MailText::keyRow); }, box));
    return box;
}

QWidget* MailBody::inbox(const MailView& view, const MailDashboard& board) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(hero(board, box));
    auto* scroll = new TileScroll(10, box);
    if (view.demo) {
        // The demo inbox's mails are made up: the tile says so above them, every time.
        auto* line = new QWidget(scroll);
        line->setObjectName(QStringLiteral("mail-demo"));
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        h->addWidget(new Footnote(QStringLiteral("testtube.2"),
                                  QStringLiteral("Demo inbox: 25 sample mails from people who do not exist. Turn it "
                                                 "off in Setup for your Gmail."),
                                  TokenStyle{QStringLiteral("ink-pink")}, line),
                     1);
        h->addWidget(new SampleMark(line), 0, Qt::AlignTop);
        scroll->addRow(line);
    }
    if (view.problem)
        scroll->addRow(new Footnote(QStringLiteral("exclamationmark.triangle.fill"), *view.problem,
                                    TokenStyle{QStringLiteral("mail-now-ink")}, scroll));
    if (view.needsKey && view.source == QLatin1String("gmail")) scroll->addRow(keyRow(scroll));
    if (view.error)
        scroll->addRow(new Footnote(QStringLiteral("info.circle.fill"), *view.error,
                                    TokenStyle{QStringLiteral("muted-deep")}, scroll));
    if (view.emptyWindow && board.stats.total == 0) {
        scroll->addRow(new TileMoment(QStringLiteral("Inbox zero"),
                                      QStringLiteral("Nothing arrived in the last %1 hours.").arg(qint64(view.lookbackHours)),
                                      QStringLiteral("happy"), TileGlyph::noGlyph(), std::nullopt, scroll));
    } else {
        for (const MailText::Section& s : MailText::sections())
            scroll->addRow(section(s.key, s.label, board.section(s.key), &view, scroll));
    }
    auto* closing = new QWidget(scroll);
    auto* notes = new QVBoxLayout(closing);
    notes->setContentsMargins(0, 6, 0, 0);
    notes->setSpacing(6);
    if (board.stats.total >= 1)
        notes->addWidget(new Footnote(QStringLiteral("tray.and.arrow.down.fill"),
                                      QStringLiteral("%1 filed away, about %2 minutes you did not spend reading.")
                                          .arg(board.stats.hidden)
                                          .arg(board.stats.minutesSaved),
                                      TokenStyle{QStringLiteral("muted-deep")}, closing));
    if (view.demo && !view.liveModel)
        notes->addWidget(new Footnote(QStringLiteral("text.bubble.fill"),
                                      QStringLiteral("Demo triage and replies are canned text for these sample "
                                                     "mails. No model ran."),
                                      TokenStyle{QStringLiteral("muted-deep")}, closing));
    notes->addWidget(new PrivacyNote(closing));
    scroll->addRow(closing);
    column->addWidget(scroll, 1);
    return box;
}

QWidget* MailBody::notConnected(const MailView& view) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    PreviewEmpty::Action action;
    if (view.connection == QLatin1String("needs_client")) {
        action = {QStringLiteral("Open Setup"), QStringLiteral("arrow.up.right"), false,
                  [shell = tile_.shell()] { ShellActions::openSetup(shell, QStringLiteral("gmail")); }};
    } else {
        action = {tile_.connecting() ? QStringLiteral("Opening Google") : QStringLiteral("Connect Gmail"),
                  QStringLiteral("envelope.fill"), tile_.connecting(), [this] { tile_.connectGmail(); }};
    }
    column->addWidget(new PreviewEmpty(QStringLiteral("Your inbox, sorted"),
                                       QStringLiteral("What needs you now, with one proposed reply. Nothing sent without you."),
                                       action, sample(), box),
                      1);
    column->addWidget(new PrivacyNote(box));
    return box;
}

QWidget* MailBody::sample() {
    const std::optional<MailView>& inbox = sampleInbox();
    const std::optional<MailDashboard> board =
        inbox ? fromJSON<MailDashboard>(inbox->dashboard) : std::optional<MailDashboard>();
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("mail-sample"));
    // A sample that does not decode leaves the preview without rows.
    if (!board) return box;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    for (const MailText::Section& s : MailText::sections().mid(0, 2))
        column->addWidget(section(s.key, s.label, board->section(s.key), nullptr, box, &*inbox));
    return box;
}

QWidget* MailBody::problem(const MailView& view) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const TileMoment::Action action =
        view.canConnect
            ? TileMoment::Action{tile_.connecting() ? QStringLiteral("Opening Google") : QStringLiteral("Connect again"),
                                 QStringLiteral("arrow.clockwise"), tile_.connecting(), [this] { tile_.connectGmail(); }}
            : TileMoment::Action{QStringLiteral("Try again"), QStringLiteral("arrow.clockwise"), false,
                                 [this] { tile_.runTriage(false); }};
    const QString title = view.demo ? QStringLiteral("The demo inbox is missing") : QStringLiteral("Gmail is not answering");
    const TileGlyph badge = view.demo ? TileGlyph::ofSymbol(QStringLiteral("testtube.2")) : TileGlyph::ofBrand(BrandMark::Kind::gmail);
    column->addWidget(new TileMoment(title, view.problem.value_or(QString()), QStringLiteral("sleepy"), badge, action, box));
    column->addStretch(1);
    column->addWidget(new PrivacyNote(box));
    return box;
}

QWidget* MailBody::waiting(const std::optional<MailView>& view) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (tile_.busy()) {
        column->addWidget(new TileMoment(QStringLiteral("Reading your inbox"), std::nullopt, QStringLiteral("thinking"),
                                         TileGlyph::ofBrand(BrandMark::Kind::gmail), std::nullopt, box),
                          1, Qt::AlignVCenter);
    } else {
        column->addWidget(new PreviewEmpty(QStringLiteral("Your inbox, sorted"),
                                           QStringLiteral("One proposed action per mail, nothing sent without you."),
                                           PreviewEmpty::Action{QStringLiteral("Triage now"), QStringLiteral("sparkles"),
                                                                false, [this] { tile_.runTriage(false); }},
                                           sample(), box),
                          1);
    }
    if (view && view->needsKey && view->source == QLatin1String("gmail")) column->addWidget(keyRow(box));
    column->addWidget(new PrivacyNote(box));
    return box;
}

} // namespace vetra
