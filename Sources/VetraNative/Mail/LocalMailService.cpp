#include "VetraNative/Mail/LocalMailService.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Platform/UrlOpener.h"

#include <QPointer>
#include <QUrl>

namespace vetra {

LocalMailService::LocalMailService(std::unique_ptr<LocalMailIndex> index, VetraStore& store, TileContext& ctx,
                                   UrlOpener& opener)
    : index_(std::move(index)), store_(store), ctx_(ctx), opener_(opener) {
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, &LocalMailService::refresh);
}

LocalMailService::~LocalMailService() {
    timer_.stop();
    queue_.sync([] {}); // a read in flight ends before the index goes
}

LocalMailService& LocalMailService::shared() {
    static auto* service = new LocalMailService(makeNotmuchIndex(), VetraStore::shared(), TileContext::shared(),
                                                UrlOpener::desktop());
    return *service;
}

QString LocalMailService::vipTag() const {
    const auto stored = store_[vipTagKey];
    const auto text = stored ? stored->string() : std::nullopt;
    if (!text) return LocalMail::defaultVipTag;
    // A tag that is not a plain word would change the query: it is refused.
    return LocalMail::cleanTag(*text).value_or(LocalMail::defaultVipTag);
}

void LocalMailService::start() {
    timer_.start();
    refresh();
}

void LocalMailService::refresh() {
    if (loading_) return;
    loading_ = true;
    emit changed();
    const std::shared_ptr<LocalMailIndex> index = index_;
    const QString tag = vipTag();
    const QPointer<QObject> self(this);
    queue_.async([index, tag, self] {
        const LocalMailIndex::Read read = index->recent(most, tag);
        SerialQueue::onMain(self, [self, read] { static_cast<LocalMailService*>(self.data())->apply(read); });
    });
}

void LocalMailService::apply(const LocalMailIndex::Read& read) {
    loading_ = false;
    missing_ = read.missing;
    if (read.inbox) {
        problem_.clear();
        inbox_ = read.inbox;
        QSet<QString> ids;
        for (const LocalMailMessage& m : read.inbox->messages)
            ids.insert(m.id);
        if (seen_) {
            const QList<LocalMailMessage> worth = LocalMail::worthAPeek(read.inbox->messages, *seen_);
            if (!worth.isEmpty() && !ctx_.focusMode()) peek(worth);
            seen_->unite(ids);
        } else {
            seen_ = ids; // the first read only learns what is there
        }
    } else {
        problem_ = read.problem;
        if (read.missing) inbox_.reset();
    }
    emit changed();
}

void LocalMailService::peek(const QList<LocalMailMessage>& worth) {
    if (!ctx_.onPeekAsk) return;
    const LocalMailMessage newest = worth.last();
    PeekAsk ask;
    ask.title = LocalMail::split(newest.sender).name;
    ask.sub = newest.subject.isEmpty() ? QStringLiteral("New mail") : newest.subject;
    if (worth.size() > 1) ask.sub += QStringLiteral(", and %1 more").arg(worth.size() - 1);
    ask.ms = 8000;
    ask.yes = QStringLiteral("Open");
    ask.no = QStringLiteral("Later");
    const QPointer<LocalMailService> self(this);
    ask.approve = [self, newest] {
        if (self) self->act(newest, false);
    };
    ask.deny = [] {};
    ask.tone = NoticeGlow::Tone::info();
    ask.color = QStringLiteral("#F27BB5");
    ctx_.onPeekAsk(ask);
}

void LocalMailService::act(const LocalMailMessage& message, bool reply) {
    std::optional<QString> failed;
    if (reply) {
        const QString url = LocalMail::replyURL(message);
        failed = url.isEmpty() ? std::optional<QString>(QStringLiteral("This mail has no address to answer."))
                               : opener_.open(url, {QStringLiteral("mailto")});
    } else {
        failed = message.file.isEmpty()
                     ? std::optional<QString>(UrlOpener::cannotOpenSentence())
                     : opener_.open(QUrl::fromLocalFile(message.file).toString(), {QStringLiteral("file")});
    }
    if (failed) ctx_.toast(*failed, 2.6);
}

} // namespace vetra
