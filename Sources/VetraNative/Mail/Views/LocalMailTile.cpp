#include "VetraNative/Mail/Views/LocalMailTile.h"

#include "VetraCore/Mail/MailStages.h"
#include "VetraCore/Panel/TileCatalog.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Mail/LocalMailService.h"
#include "VetraNative/Mail/Views/MailParts.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Panel/Kit/Popover.h"
#include "VetraNative/Panel/Tiles/LifeParts.h"
#include "VetraNative/Panel/Tiles/StatusText.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Panel/Tiles/TileScroll.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace vetra {

namespace localmailtiledetail {

TileGlyph mailBadge() { return TileGlyph::ofApp(AppRef::mail); }

// The unread mark over a row's avatar: a blue dot ringed in apricot.
class UnreadDot : public QWidget {
public:
    explicit UnreadDot(QWidget* parent) : QWidget(parent) {
        setFixedSize(9, 9);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeName scheme = tileScheme(this);
        p.setPen(QPen(TokenStyle::resolved(QStringLiteral("tone-apricot"), scheme), 1.5));
        p.setBrush(TokenStyle::resolved(QStringLiteral("blue"), scheme));
        p.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
    }
};

// The message part of a row, its avatar and texts drawn by its children: a click opens the mail.
class MessageButton : public QAbstractButton {
public:
    explicit MessageButton(QWidget* parent) : QAbstractButton(parent) { setCursor(Qt::PointingHandCursor); }

protected:
    void paintEvent(QPaintEvent*) override {}
};

// A row with room above and below it.
QWidget* padded(QWidget* view, int top, int bottom, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, top, 0, bottom);
    view->setParent(box);
    column->addWidget(view);
    return box;
}

} // namespace localmailtiledetail

using namespace localmailtiledetail;

LocalMailTile::LocalMailTile(LocalMailService& service)
    : spec_(TileCatalog::builtInSpec(QStringLiteral("applemail")).value_or(TileSpec{})), service_(service) {}

std::shared_ptr<Tile> LocalMailTile::make(LocalMailService& service) { return std::make_shared<LocalMailTile>(service); }

QWidget* LocalMailTile::body(TileContext&) { return new LocalMailBody(service_); }

QWidget* LocalMailTile::actions(TileContext&) {
    // The card's head is made once: the bar follows the switch itself.
    auto* bar = new QWidget;
    if (!service_.on()) bar->hide();
    QObject::connect(&service_, &LocalMailService::changed, bar, [bar, this] {
        if (bar->parentWidget()) bar->setVisible(service_.on());
    });
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* tag = new IconButton(QStringLiteral("tag"), QStringLiteral("Important tag"), false, 30, std::nullopt, {}, bar);
    LocalMailService* service = &service_;
    auto* popover = new PindlePopover(tag, PopoverEdge::bottom, [service] { return new VipTagField(*service); });
    QObject::connect(tag, &QAbstractButton::clicked, popover, [popover] {
        popover->setPresented(!popover->presented());
    });
    row->addWidget(tag);
    row->addWidget(new IconButton(QStringLiteral("eye.slash"), QStringLiteral("Stop reading mail"), false, 30,
                                  std::nullopt, [service] { service->disable(); }, bar));
    return bar;
}

void LocalMailTile::panelOpened(TileContext&) { service_.refresh(); }

// ---- body --------------------------------------------------------------------------------

LocalMailBody::LocalMailBody(LocalMailService& service, double now, QWidget* parent)
    : QWidget(parent), service_(service), now_(now), frame_(new QVBoxLayout(this)) {
    frame_->setContentsMargins(0, 0, 0, 0);
    connect(&service, &LocalMailService::changed, this, &LocalMailBody::rebuild);
    rebuild();
}

QString LocalMailBody::age(double received, double now) {
    const double seconds = (now - received) / 1000;
    if (seconds < 60) return QStringLiteral("now");
    if (seconds < 3600) return QStringLiteral("%1m").arg(qint64(seconds / 60));
    if (seconds < 86400) return QStringLiteral("%1h").arg(qint64(seconds / 3600));
    return QDateTime::fromMSecsSinceEpoch(qint64(received)).toString(QStringLiteral("ddd"));
}

QWidget* LocalMailBody::hero(const LocalMailInbox& inbox, bool loading, QWidget* parent) {
    // A notmuch index has no accounts: the second line says where the count is from.
    QWidget* trailing = loading ? new WorkingDots(QStringLiteral("muted-deep")) : nullptr;
    return new MailHeroRow(inbox.unread, QStringLiteral("unread"), QStringLiteral("in your inbox"), trailing, parent);
}

QWidget* LocalMailBody::row(const LocalMailMessage& m, double now, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(0, 8, 0, 8);
    line->setSpacing(10);
    const LocalMail::Sender sender = LocalMail::split(m.sender);
    LocalMailService* service = &service_;

    auto* open = new MessageButton(box);
    const QString subject = m.subject.isEmpty() ? QStringLiteral("(no subject)") : m.subject;
    open->setAccessibleName(sender.name + QStringLiteral(", ") + m.subject +
                            (m.unread ? QStringLiteral(", unread") : QString()));
    open->setAccessibleDescription(QStringLiteral("Opens the mail"));
    QObject::connect(open, &QAbstractButton::clicked, box, [service, m] { service->act(m, false); });
    auto* inner = new QHBoxLayout(open);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(10);
    auto* avatar = new QWidget(open);
    avatar->setFixedSize(32, 32);
    auto* face = new MailAvatar(sender.name, sender.address, 30, avatar);
    face->setAttribute(Qt::WA_TransparentForMouseEvents);
    face->move(0, 2);
    if (m.unread) (new UnreadDot(avatar))->move(23, 0);
    inner->addWidget(avatar, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    StatusText* name = MailParts::text(sender.name, 13, m.unread ? 600 : 500, QStringLiteral("ink"), open);
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    top->addWidget(name, 1);
    top->addSpacing(4);
    top->addWidget(MailParts::text(age(m.received, now), 12, 500, QStringLiteral("muted-deep"), open, 1,
                                   Theme::Face::figures));
    texts->addLayout(top);
    StatusText* about =
        MailParts::text(subject, 13, 400, m.unread ? QStringLiteral("ink") : QStringLiteral("muted-deep"), open);
    about->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    texts->addWidget(about);
    inner->addLayout(texts, 1);
    for (QWidget* w : open->findChildren<QWidget*>())
        if (w != open) w->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(open, 1);

    const bool vip = service_.isVip(m);
    auto* star = new IconButton(vip ? QStringLiteral("star.fill") : QStringLiteral("star"),
                                vip ? QStringLiteral("Important, unmark") : QStringLiteral("Mark important"), false, 26,
                                std::nullopt, [service, m] { service->toggleVIP(m); }, box);
    line->addWidget(star);
    line->addWidget(new IconButton(QStringLiteral("arrowshape.turn.up.left.fill"), QStringLiteral("Reply"), false, 26,
                                   std::nullopt, [service, m] { service->act(m, true); }, box));
    return box;
}

void LocalMailBody::rebuild() {
    const double now = now_ > 0 ? now_ : service_.now();
    const Case was = case_;
    QWidget* next = nullptr;
    const auto& inbox = service_.inbox();
    LocalMailService* service = &service_;
    const auto retry = TileMoment::Action{QStringLiteral("Try again"), QStringLiteral("arrow.clockwise"), false,
                                          [service] { service->refresh(); }};
    if (!service_.on()) {
        case_ = Case::off;
        auto* sample = new QWidget;
        auto* column = new QVBoxLayout(sample);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        // The fixed sample inbox of made-up people, received so many minutes before now.
        const LocalMailInbox stage = RenderStages::localInbox(now);
        sample->setObjectName(QStringLiteral("mail-sample"));
        column->addWidget(hero(stage, false, sample));
        auto* rows = new QVBoxLayout;
        rows->setSpacing(0);
        for (qsizetype i = 0; i < 4 && i < stage.messages.size(); ++i) {
            if (i > 0) rows->addWidget(MailParts::rule(sample));
            rows->addWidget(row(stage.messages[i], now, sample));
        }
        column->addLayout(rows);
        next = new PreviewEmpty(QStringLiteral("Your local mail, here"),
                                QStringLiteral("Unread and the latest from your notmuch index, with no keys."),
                                PreviewEmpty::Action{QStringLiteral("Read local mail"), QStringLiteral("envelope.fill"),
                                                     false, [service] { service->enable(); }},
                                sample, this);
    } else if (service_.missing()) {
        case_ = Case::noIndex;
        next = new TileMoment(LocalMail::noIndexSentence,
                              QStringLiteral("Pindle lists the inbox of a notmuch mail index. Set one up with "
                                             "notmuch setup and notmuch new, then try again."),
                              QStringLiteral("sleepy"), mailBadge(), retry, this);
    } else if (!inbox && !service_.problem().isEmpty()) {
        case_ = Case::problem;
        next = new TileMoment(QStringLiteral("Your mail index is not answering"), service_.problem(),
                              QStringLiteral("sleepy"), mailBadge(), retry, this);
    } else if (!inbox) {
        case_ = Case::reading;
        next = new TileMoment(QStringLiteral("Reading your mail"), std::nullopt, QStringLiteral("thinking"), mailBadge(),
                              std::nullopt, this);
    } else {
        case_ = inbox->messages.isEmpty() ? Case::empty : Case::list;
        auto* box = new QWidget(this);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        column->addWidget(hero(*inbox, service_.loading(), box));
        auto* scroll = new TileScroll(0, box);
        if (!service_.problem().isEmpty()) {
            scroll->addRow(padded(new Footnote(QStringLiteral("exclamationmark.triangle.fill"), service_.problem(),
                                               TokenStyle{QStringLiteral("ink-pink")}),
                                  0, 8, scroll));
        }
        if (inbox->messages.isEmpty())
            scroll->addRow(new TileMoment(QStringLiteral("All quiet"), QStringLiteral("Nothing in the last three days."),
                                          QStringLiteral("happy"), TileGlyph::noGlyph(), std::nullopt, scroll));
        for (qsizetype i = 0; i < shownRows && i < inbox->messages.size(); ++i) {
            if (i > 0) scroll->addRow(MailParts::rule(scroll));
            scroll->addRow(row(inbox->messages[i], now, scroll));
        }
        scroll->addRow(padded(new Footnote(QStringLiteral("star.fill"),
                                           QStringLiteral("New mail peeks when it carries the important tag, or comes "
                                                          "from someone you marked or replied to."),
                                           TokenStyle{QStringLiteral("muted-deep")}),
                              10, 0, scroll));
        column->addWidget(scroll, 1);
        next = box;
    }
    // A moment stands in the middle of the tile's height.
    const bool moment = qobject_cast<TileMoment*>(next) != nullptr;
    if (was == case_) keepScroll(content_, next);
    replaceFace(frame_, content_, next, moment ? 1 : 0, moment ? Qt::AlignVCenter : Qt::Alignment());
    // A new face comes in with the kit's insertion; a refresh of the same face does not move.
    if (was != case_) MailParts::enter(next);
}

// ---- the important tag -------------------------------------------------------------------------

VipTagField::VipTagField(LocalMailService& service, QWidget* parent) : QWidget(parent), service_(service) {
    setFixedWidth(240);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);
    column->addWidget(MailParts::text(QStringLiteral("Important tag"), 13, 600, QStringLiteral("ink"), this));
    column->addWidget(MailParts::text(QStringLiteral("Mail with this notmuch tag is marked and peeks on the pill."), 12,
                                      500, QStringLiteral("muted-deep"), this, 3));
    field_ = new PindleField(QStringLiteral("Tag, then Enter"), QStringLiteral("tag"), [this] {
        if (const auto refused = submit()) service_.context().toast(*refused, 2.6);
    }, this);
    field_->input()->setText(service_.vipTag());
    column->addWidget(field_);
}

std::optional<QString> VipTagField::submit() { return service_.setVipTag(field_->input()->text()); }

} // namespace vetra
