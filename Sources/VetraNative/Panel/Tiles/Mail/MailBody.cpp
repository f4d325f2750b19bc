#include "VetraNative/Panel/Tiles/Mail/MailBody.h"

#include "VetraCore/Mail/MailText.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Panel/Tiles/LifeParts.h"
#include "VetraNative/Panel/Tiles/Mail/MailTile.h"
#include "VetraNative/Shell/ShellActions.h"
#include "VetraNative/Theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace vetra {

namespace mailbodydetail {

QLabel* mailLabel(const QString& text, double size, int weight, const QString& ink, QWidget* parent,
                  bool wrap = false) {
    auto* label = new QLabel(text, parent);
    label->setFont(Theme::font(Theme::Face::text, size, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::ns(ink));
    label->setPalette(palette);
    label->setWordWrap(wrap);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A small filled circle of a colour token.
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
        p.setBrush(Theme::ns(token_));
        p.drawEllipse(rect());
    }

private:
    QString token_;
};

// A capsule mark: text on a tinted capsule.
QLabel* mailChip(const QString& text, const QString& bg, const QString& ink, QWidget* parent) {
    auto* chip = mailLabel(text, 12, 600, ink, parent);
    chip->setAlignment(Qt::AlignCenter);
    chip->setFixedHeight(20);
    chip->setContentsMargins(7, 0, 7, 0);
    chip->setAutoFillBackground(false);
    chip->setStyleSheet(QStringLiteral("background:%1;border-radius:10px;").arg(Theme::ns(bg).name(QColor::HexArgb)));
    return chip;
}

QString sectionDot(const QString& key) {
    if (key == QLatin1String("now")) return QStringLiteral("mail-now-ink");
    if (key == QLatin1String("today")) return QStringLiteral("mail-today-ink");
    if (key == QLatin1String("thisWeek")) return QStringLiteral("mail-week-ink");
    if (key == QLatin1String("suspicious")) return QStringLiteral("ink-pink");
    return QStringLiteral("wash-3");
}

QString urgencySection(Urgency u) {
    switch (u) {
    case Urgency::now: return QStringLiteral("now");
    case Urgency::today: return QStringLiteral("today");
    case Urgency::this_week: return QStringLiteral("thisWeek");
    default: return QString();
    }
}

QWidget* footnote(const QString& text, const QString& ink, QWidget* parent) {
    auto* label = mailLabel(text, 12, 500, ink, parent, true);
    return label;
}

QWidget* privacyNote(QWidget* parent) {
    auto* note = mailLabel(QStringLiteral("Private mail stays on this computer"), 12, 500, QStringLiteral("muted-deep"),
                           parent);
    note->setToolTip(MailText::privacyLine);
    note->setAccessibleName(MailText::privacyLine);
    return note;
}

// A clickable header row of a section.
class SectionHeader : public QWidget {
public:
    SectionHeader(std::function<void()> click, QWidget* parent) : QWidget(parent), click_(std::move(click)) {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(28);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (rect().contains(e->position().toPoint()) && click_) click_();
    }

private:
    std::function<void()> click_;
};

// The dimmed sample behind the invitations: made-up people, never real mail.
const MailDashboard& sampleBoard() {
    static const MailDashboard board = [] {
        const auto card = [](const QString& id, const QString& sender, const QString& summary, Urgency u,
                             bool reply) {
            MailCard c;
            c.id = id;
            c.threadId = id;
            c.sender = sender;
            c.senderEmail = sender.section(u' ', 0, 0).toLower() + QStringLiteral("@example.com");
            c.summary = summary;
            c.urgency = u;
            c.needsReply = reply;
            return c;
        };
        MailDashboard d;
        d.now = {card(QStringLiteral("s1"), QStringLiteral("Mira Okafor"),
                      QStringLiteral("Needs the signed contract back before the 3pm call."), Urgency::now, true)};
        d.today = {card(QStringLiteral("s2"), QStringLiteral("Tomas Lind"),
                        QStringLiteral("Asks which of two dates works for the design review."), Urgency::today, true),
                   card(QStringLiteral("s3"), QStringLiteral("Ada Brenner"),
                        QStringLiteral("Shared the draft budget and wants a quick look."), Urgency::today, false)};
        return d;
    }();
    return board;
}

} // namespace mailbodydetail

using namespace mailbodydetail;

// --- urgency bar ----------------------------------------------------------------------------

UrgencyBar::UrgencyBar(int now, int today, int week, int rest, QWidget* parent)
    : QWidget(parent), now_(now), today_(today), week_(week), rest_(rest) {
    setFixedHeight(6);
    setAccessibleName(QStringLiteral("%1 now, %2 today, %3 this week").arg(now).arg(today).arg(week));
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
    const QRectF bar = rect();
    QPainterPath track;
    track.addRoundedRect(bar, bar.height() / 2, bar.height() / 2);
    p.setClipPath(track);
    p.fillPath(track, Theme::ns(QStringLiteral("wash-1")));
    const QList<std::pair<int, QString>> all{{now_, QStringLiteral("mail-now-ink")},
                                             {today_, QStringLiteral("mail-today-ink")},
                                             {week_, QStringLiteral("mail-week-ink")},
                                             {rest_, QStringLiteral("wash-2")}};
    const QList<double> sizes = widths(now_, today_, week_, rest_, bar.width());
    double x = 0;
    qsizetype i = 0;
    for (const auto& [count, token] : all) {
        if (count <= 0) continue;
        QPainterPath segment;
        segment.addRoundedRect(QRectF(x, 0, sizes[i], bar.height()), bar.height() / 2, bar.height() / 2);
        p.fillPath(segment, Theme::ns(token));
        x += sizes[i] + 2;
        ++i;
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

void MailBody::rebuild() {
    const std::optional<MailView>& v = tile_.view();
    const std::optional<MailDashboard> board = tile_.dashboard();
    shown_ = decide(v, board.has_value());
    QWidget* next = nullptr;
    switch (shown_) {
    case Layout::inbox: next = inbox(*v, *board); break;
    case Layout::notConnected: next = notConnected(*v); break;
    case Layout::problem: next = problem(*v); break;
    case Layout::waiting: next = waiting(v); break;
    }
    if (content_) content_->deleteLater();
    content_ = next;
    frame_->addWidget(content_);
}

QWidget* MailBody::hero(const MailDashboard& board) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const qsizetype need = board.now.size() + board.today.size();
    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(mailLabel(QString::number(need), 30, 600, need < 1 ? QStringLiteral("muted-deep") : QStringLiteral("ink"), box));
    auto* words = new QVBoxLayout;
    words->setSpacing(0);
    words->addWidget(mailLabel(need ? QStringLiteral("need you") : QStringLiteral("all clear"), 13, 600, QStringLiteral("ink"), box));
    words->addWidget(mailLabel(QStringLiteral("now or today"), 13, 400, QStringLiteral("muted-deep"), box));
    top->addLayout(words);
    top->addStretch(1);
    auto* triage = new PindleButton(tile_.busy() ? QStringLiteral("Reading") : QStringLiteral("Triage"),
                                    QStringLiteral("sparkles"), PindleButton::Kind::primary, true,
                                    [this] { tile_.runTriage(false); }, box);
    triage->setEnabled(!tile_.busy());
    top->addWidget(triage);
    column->addLayout(top);
    column->addWidget(new UrgencyBar(int(board.now.size()), int(board.today.size()), int(board.thisWeek.size()),
                                     int(board.waitingOnMe.size() + board.fyi.size() + board.suspicious.size()), box));
    auto* legend = new QHBoxLayout;
    legend->setSpacing(12);
    const QList<std::tuple<QString, qsizetype, QString>> items{
        {QStringLiteral("Now"), board.now.size(), QStringLiteral("mail-now-ink")},
        {QStringLiteral("Today"), board.today.size(), QStringLiteral("mail-today-ink")},
        {QStringLiteral("This week"), board.thisWeek.size(), QStringLiteral("mail-week-ink")}};
    for (const auto& [label, count, token] : items) {
        auto* item = new QHBoxLayout;
        item->setSpacing(5);
        item->addWidget(new MailDot(token, 6, box));
        item->addWidget(mailLabel(QString::number(count), 12, 600, QStringLiteral("ink"), box));
        item->addWidget(mailLabel(label, 12, 600, QStringLiteral("muted-deep"), box));
        legend->addLayout(item);
    }
    legend->addStretch(1);
    column->addLayout(legend);
    return box;
}

QWidget* MailBody::row(const MailCard& card, const std::optional<MailAction>& action, bool needsKey,
                       const QString& key) {
    auto* box = new QWidget;
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(0, 8, 0, 8);
    line->setSpacing(10);
    line->addWidget(new MailAvatar(card.sender, card.senderEmail, 30, box), 0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    text->setSpacing(3);
    auto* first = new QHBoxLayout;
    first->setSpacing(6);
    QLabel* sender = mailLabel(card.sender, 13, 600, QStringLiteral("ink"), box);
    sender->setToolTip(card.subject);
    first->addWidget(sender);
    if (card.vip) first->addWidget(mailLabel(QStringLiteral("★"), 9, 600, QStringLiteral("ink-amber"), box));
    first->addStretch(1);
    const QString own = urgencySection(card.urgency);
    if (!own.isEmpty() && own != key) {
        static const QMap<Urgency, std::tuple<QString, QString, QString>> chips{
            {Urgency::now, {QStringLiteral("Now"), QStringLiteral("mail-now"), QStringLiteral("mail-now-ink")}},
            {Urgency::today, {QStringLiteral("Today"), QStringLiteral("mail-today"), QStringLiteral("mail-today-ink")}},
            {Urgency::this_week,
             {QStringLiteral("This week"), QStringLiteral("mail-week"), QStringLiteral("mail-week-ink")}}};
        const auto& [label, bg, ink] = chips[card.urgency];
        first->addWidget(mailChip(label, bg, ink, box));
    }
    if (card.source == VerdictSource::local) {
        QLabel* chip = mailChip(QStringLiteral("On device"), QStringLiteral("veil"), QStringLiteral("muted-deep"), box);
        chip->setToolTip(QStringLiteral("This body never reached a model."));
        first->addWidget(chip);
    } else if (card.source == VerdictSource::rules && !needsKey) {
        QLabel* chip = mailChip(QStringLiteral("Rules"), QStringLiteral("veil"), QStringLiteral("muted-deep"), box);
        chip->setToolTip(QStringLiteral("Sorted by its headers on this computer. No model read it."));
        first->addWidget(chip);
    }
    text->addLayout(first);
    QLabel* summary = mailLabel(card.summary, 13, 400, QStringLiteral("muted-deep"), box, true);
    text->addWidget(summary);
    if (const auto doneLine = tile_.done().value(card.id); !doneLine.isEmpty()) {
        auto* outcome = new QHBoxLayout;
        outcome->setSpacing(6);
        outcome->addWidget(mailLabel(QStringLiteral("✓"), 12, 600, QStringLiteral("ink-green"), box));
        outcome->addWidget(mailLabel(doneLine, 13, 500, QStringLiteral("ink"), box, true), 1);
        text->addLayout(outcome);
    } else if (action) {
        auto* act = new QHBoxLayout;
        act->setSpacing(6);
        act->addWidget(mailLabel(action->kind.contains(QLatin1String("reply")) ? QStringLiteral("↩") : QStringLiteral("✦"),
                                 11, 600, QStringLiteral("ink-pink"), box));
        QLabel* title = mailLabel(action->title, 13, 600, QStringLiteral("ink"), box);
        title->setToolTip(action->detail);
        title->setMinimumWidth(20);
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        act->addWidget(title, 1);
        const MailAction chosen = *action;
        act->addWidget(new IconButton(QStringLiteral("xmark"), QStringLiteral("Deny"), false, 26, std::nullopt,
                                      [this, chosen] { tile_.resolve(chosen, false); }, box));
        act->addWidget(new IconButton(QStringLiteral("checkmark"), QStringLiteral("Approve"), true, 26, std::nullopt,
                                      [this, chosen] { tile_.resolve(chosen, true); }, box));
        text->addLayout(act);
        if (action->preview && chosen.kind == QLatin1String("mail.createDraft"))
            text->addWidget(mailLabel(*action->preview, 12, 400, QStringLiteral("ink"), box, true));
    }
    line->addLayout(text, 1);
    return box;
}

QWidget* MailBody::section(const QString& key, const QString& label, const QList<MailCard>& cards,
                           const MailView& view) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    const bool open = tile_.openSections().contains(key);
    auto* header = new SectionHeader([this, key] { tile_.toggleSection(key); }, box);
    header->setAccessibleDescription(open ? QStringLiteral("expanded") : QStringLiteral("collapsed"));
    auto* head = new QHBoxLayout(header);
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(8);
    head->addWidget(new MailDot(sectionDot(key), 7, header));
    QLabel* name = mailLabel(label, 13, 600, cards.isEmpty() ? QStringLiteral("muted-deep") : QStringLiteral("ink"), header);
    name->setFont(Theme::font(Theme::Face::display, 13, 600));
    head->addWidget(name);
    head->addStretch(1);
    head->addWidget(mailLabel(QString::number(cards.size()), 13, 600, QStringLiteral("muted-deep"), header));
    head->addWidget(mailLabel(open ? QStringLiteral("▾") : QStringLiteral("▸"), 9, 600, QStringLiteral("muted-deep"), header));
    column->addWidget(header);
    if (open) {
        bool first = true;
        for (const MailCard& card : cards) {
            if (!first) {
                auto* rule = new QWidget(box);
                rule->setFixedHeight(1);
                rule->setAutoFillBackground(true);
                QPalette palette = rule->palette();
                palette.setColor(QPalette::Window, Theme::ns(QStringLiteral("hairline")));
                rule->setPalette(palette);
                auto* indent = new QHBoxLayout;
                indent->setContentsMargins(40, 0, 0, 0);
                indent->addWidget(rule);
                column->addLayout(indent);
            }
            first = false;
            const auto action = fromJSON<MailAction>(view.actions.value(card.id));
            column->addWidget(row(card, action, view.needsKey, key));
        }
    }
    return box;
}

QWidget* MailBody::inbox(const MailView& view, const MailDashboard& board) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(hero(board));
    if (view.problem) column->addWidget(footnote(QStringLiteral("⚠ ") + *view.problem, QStringLiteral("mail-now-ink"), box));
    if (view.needsKey && view.source == QLatin1String("gmail")) {
        auto* keyRow = new QHBoxLayout;
        keyRow->setSpacing(10);
        QLabel* line = mailLabel(MailText::needsKeyLine, 13, 500, QStringLiteral("ink"), box, true);
        line->setToolTip(MailText::rulesLine);
        keyRow->addWidget(line, 1);
        keyRow->addWidget(new PindleButton(QStringLiteral("Add key"), QString(), PindleButton::Kind::soft, true,
                                           [] { ShellActions::openSetup(MailText::keyRow); }, box));
        column->addLayout(keyRow);
    }
    if (view.error) column->addWidget(footnote(*view.error, QStringLiteral("muted-deep"), box));
    if (view.emptyWindow && board.stats.total == 0) {
        column->addWidget(mailLabel(QStringLiteral("Inbox zero"), 15, 600, QStringLiteral("ink"), box));
        column->addWidget(mailLabel(QStringLiteral("Nothing arrived in the last %1 hours.").arg(qint64(view.lookbackHours)),
                                    13, 400, QStringLiteral("muted-deep"), box, true));
    } else {
        for (const MailText::Section& s : MailText::sections())
            column->addWidget(section(s.key, s.label, board.section(s.key), view));
    }
    if (board.stats.total >= 1)
        column->addWidget(footnote(QStringLiteral("%1 filed away, about %2 minutes you did not spend reading.")
                                       .arg(board.stats.hidden)
                                       .arg(board.stats.minutesSaved),
                                   QStringLiteral("muted-deep"), box));
    column->addWidget(privacyNote(box));
    column->addStretch(1);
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
                  [] { ShellActions::openSetup(QStringLiteral("gmail")); }};
    } else {
        action = {tile_.connecting() ? QStringLiteral("Opening Google") : QStringLiteral("Connect Gmail"),
                  QStringLiteral("envelope.fill"), tile_.connecting(), [this] { tile_.connectGmail(); }};
    }
    column->addWidget(new PreviewEmpty(QStringLiteral("Your inbox, sorted"),
                                       QStringLiteral("What needs you now, with one proposed reply. Nothing sent without you."),
                                       action, sample(), box));
    column->addWidget(privacyNote(box));
    return box;
}

QWidget* MailBody::sample() {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    MailView view;
    for (const MailText::Section& s : MailText::sections().mid(0, 2)) {
        auto* group = new QVBoxLayout;
        group->setSpacing(2);
        auto* head = new QHBoxLayout;
        head->setSpacing(8);
        head->addWidget(new MailDot(sectionDot(s.key), 7, box));
        head->addWidget(mailLabel(s.label, 13, 600, QStringLiteral("ink"), box));
        head->addStretch(1);
        group->addLayout(head);
        for (const MailCard& card : sampleBoard().section(s.key))
            group->addWidget(row(card, std::nullopt, false, s.key));
        column->addLayout(group);
    }
    return box;
}

QWidget* MailBody::problem(const MailView& view) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(mailLabel(QStringLiteral("Gmail is not answering"), 15, 600, QStringLiteral("ink"), box));
    column->addWidget(mailLabel(*view.problem, 13, 400, QStringLiteral("muted-deep"), box, true));
    column->addWidget(new PindleButton(QStringLiteral("Try again"), QStringLiteral("arrow.clockwise"),
                                       PindleButton::Kind::soft, true, [this] { tile_.runTriage(false); }, box),
                      0, Qt::AlignLeft);
    column->addStretch(1);
    column->addWidget(privacyNote(box));
    return box;
}

QWidget* MailBody::waiting(const std::optional<MailView>& view) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (tile_.busy()) {
        column->addWidget(mailLabel(QStringLiteral("Reading your inbox"), 15, 600, QStringLiteral("ink"), box));
    } else {
        column->addWidget(new PreviewEmpty(
            QStringLiteral("Your inbox, sorted"), QStringLiteral("One proposed action per mail, nothing sent without you."),
            PreviewEmpty::Action{QStringLiteral("Triage now"), QStringLiteral("sparkles"), false,
                                 [this] { tile_.runTriage(false); }},
            sample(), box));
    }
    if (view && view->needsKey && view->source == QLatin1String("gmail"))
        column->addWidget(mailLabel(MailText::needsKeyLine, 13, 500, QStringLiteral("ink"), box, true));
    column->addStretch(1);
    column->addWidget(privacyNote(box));
    return box;
}

} // namespace vetra
