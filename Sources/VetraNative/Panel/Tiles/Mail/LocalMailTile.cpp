#include "VetraNative/Panel/Tiles/Mail/LocalMailTile.h"

#include "VetraCore/Panel/TileCatalog.h"
#include "VetraNative/Mail/LocalMailService.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Tiles/LifeParts.h"
#include "VetraNative/Theme/Theme.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vetra {

namespace localmailtiledetail {

QLabel* localLabel(const QString& text, double size, int weight, const QString& ink, QWidget* parent,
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

// "3m", "2h", "Tue", or the date for older mail.
QString age(double received, double now) {
    const double minutes = (now - received) / 60000;
    if (minutes < 1) return QStringLiteral("now");
    if (minutes < 60) return QStringLiteral("%1m").arg(qint64(minutes));
    if (minutes < 24 * 60) return QStringLiteral("%1h").arg(qint64(minutes / 60));
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(received));
    if (minutes < 7 * 24 * 60) return when.toString(QStringLiteral("ddd"));
    return when.toString(QStringLiteral("d MMM"));
}

} // namespace localmailtiledetail

using namespace localmailtiledetail;

LocalMailTile::LocalMailTile(LocalMailService& service)
    : spec_(TileCatalog::builtInSpec(QStringLiteral("applemail")).value_or(TileSpec{})), service_(service) {}

std::shared_ptr<Tile> LocalMailTile::make() { return std::make_shared<LocalMailTile>(LocalMailService::shared()); }

QString LocalMailTile::meta() const {
    const auto& inbox = service_.inbox();
    return inbox && inbox->unread > 0 ? QStringLiteral("%1 unread").arg(inbox->unread) : QString();
}

QWidget* LocalMailTile::body(TileContext&) { return new LocalMailBody(service_); }

void LocalMailTile::panelOpened(TileContext&) { service_.refresh(); }

LocalMailBody::LocalMailBody(LocalMailService& service, double now, QWidget* parent)
    : QWidget(parent), service_(service), now_(now), frame_(new QVBoxLayout(this)) {
    frame_->setContentsMargins(0, 0, 0, 0);
    connect(&service, &LocalMailService::changed, this, &LocalMailBody::rebuild);
    rebuild();
}

void LocalMailBody::rebuild() {
    const double now = now_ > 0 ? now_ : double(QDateTime::currentMSecsSinceEpoch());
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const auto& inbox = service_.inbox();
    if (service_.missing()) {
        case_ = Case::noIndex;
        column->addWidget(localLabel(LocalMail::noIndexSentence, 15, 600, QStringLiteral("ink"), box));
        column->addWidget(localLabel(QStringLiteral("Pindle lists the inbox of a notmuch mail index. There is none on "
                                                    "this computer yet."),
                                     13, 400, QStringLiteral("muted-deep"), box, true));
    } else if (!inbox && !service_.problem().isEmpty()) {
        case_ = Case::problem;
        column->addWidget(localLabel(service_.problem(), 13, 500, QStringLiteral("ink"), box, true));
    } else if (!inbox) {
        case_ = Case::reading;
        column->addWidget(localLabel(QStringLiteral("Reading your local mail"), 13, 500, QStringLiteral("muted-deep"), box));
    } else if (inbox->messages.isEmpty()) {
        case_ = Case::empty;
        column->addWidget(localLabel(QStringLiteral("Nothing in your inbox."), 13, 500, QStringLiteral("muted-deep"), box));
    } else {
        case_ = Case::list;
        if (!service_.problem().isEmpty())
            column->addWidget(localLabel(service_.problem(), 12, 500, QStringLiteral("mail-now-ink"), box, true));
        for (const LocalMailMessage& m : inbox->messages) {
            auto* row = new QWidget(box);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 7, 0, 7);
            line->setSpacing(10);
            const LocalMail::Sender sender = LocalMail::split(m.sender);
            line->addWidget(new MailAvatar(sender.name, sender.address, 28, row), 0, Qt::AlignTop);
            auto* text = new QVBoxLayout;
            text->setSpacing(2);
            auto* top = new QHBoxLayout;
            top->setSpacing(6);
            QLabel* name = localLabel(sender.name, 13, m.unread ? 600 : 500, QStringLiteral("ink"), row);
            name->setToolTip(sender.address);
            top->addWidget(name);
            if (m.vip) top->addWidget(localLabel(QStringLiteral("★"), 10, 600, QStringLiteral("ink-amber"), row));
            top->addStretch(1);
            top->addWidget(localLabel(age(m.received, now), 12, 500, QStringLiteral("muted-deep"), row));
            text->addLayout(top);
            QLabel* subject = localLabel(m.subject.isEmpty() ? QStringLiteral("(no subject)") : m.subject, 13, 400,
                                         m.unread ? QStringLiteral("ink") : QStringLiteral("muted-deep"), row);
            subject->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            text->addWidget(subject);
            line->addLayout(text, 1);
            LocalMailService* service = &service_;
            line->addWidget(new IconButton(QStringLiteral("arrowshape.turn.up.left.fill"), QStringLiteral("Reply"), false,
                                           26, std::nullopt, [service, m] { service->act(m, true); }, row));
            line->addWidget(new IconButton(QStringLiteral("arrow.up.right"), QStringLiteral("Open"), false, 26,
                                           std::nullopt, [service, m] { service->act(m, false); }, row));
            column->addWidget(row);
        }
    }
    column->addStretch(1);
    if (content_) content_->deleteLater();
    content_ = box;
    frame_->addWidget(box);
}

} // namespace vetra
