#include "VetraNative/Mail/LocalMailService.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Platform/UrlOpener.h"

#include <QDateTime>
#include <QPointer>
#include <QUrl>

#include <algorithm>

namespace vetra {

LocalMailService::LocalMailService(std::unique_ptr<LocalMailIndex> index, VetraStore& store, TileContext& ctx,
                                   UrlOpener& opener, Deps deps)
    : index_(std::move(index)), store_(store), ctx_(ctx), opener_(opener), deps_(std::move(deps)) {
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, &LocalMailService::refresh);
    const auto switched = store_[onKey];
    on_ = switched && switched->boolValue() == std::optional<bool>(true);
    const auto stored = store_[vipsKey];
    const std::optional<JSONArray> list = stored ? stored->array() : std::nullopt;
    for (const JSONValue& v : list.value_or(JSONArray()))
        if (const auto address = v.string()) vips_.insert(*address);
}

LocalMailService::~LocalMailService() {
    timer_.stop();
    queue_.sync([] {}); // a read in flight ends before the index goes
}

double LocalMailService::now() const {
    return deps_.now ? deps_.now() : double(QDateTime::currentMSecsSinceEpoch());
}

QString LocalMailService::vipTag() const {
    const auto stored = store_[vipTagKey];
    const auto text = stored ? stored->string() : std::nullopt;
    if (!text) return LocalMail::defaultVipTag;
    // A tag that is not a plain word would change the query: it is refused.
    return LocalMail::cleanTag(*text).value_or(LocalMail::defaultVipTag);
}

std::optional<QString> LocalMailService::setVipTag(const QString& tag) {
    const auto clean = LocalMail::cleanTag(tag);
    if (!clean) return QStringLiteral("A tag is one word of letters, digits and . _ : / -");
    if (*clean == vipTag()) return std::nullopt;
    store_.write(JSONObject{{vipTagKey, *clean}});
    emit changed();
    refresh(); // the marks follow the new tag at once
    return std::nullopt;
}

bool LocalMailService::isVip(const LocalMailMessage& message) const {
    return message.vip || vips_.contains(LocalMail::split(message.sender).address);
}

void LocalMailService::start() { arm(); }

void LocalMailService::arm() {
    timer_.stop();
    if (!on_) return;
    timer_.start();
    refresh();
}

void LocalMailService::enable() {
    if (!on_) {
        on_ = true;
        store_.write(JSONObject{{onKey, true}});
        emit changed();
    }
    arm();
}

void LocalMailService::disable() {
    if (on_) store_.write(JSONObject{{onKey, false}});
    on_ = false;
    timer_.stop();
    inbox_.reset();
    seen_.reset();
    emit changed();
}

void LocalMailService::toggleVIP(const LocalMailMessage& message) {
    const QString address = LocalMail::split(message.sender).address;
    if (address.isEmpty()) return;
    if (!vips_.remove(address)) vips_.insert(address);
    QStringList sorted(vips_.begin(), vips_.end());
    std::sort(sorted.begin(), sorted.end());
    JSONArray list;
    for (const QString& a : sorted)
        list.append(a);
    store_.write(JSONObject{{vipsKey, JSONValue(std::move(list))}});
    emit changed();
}

void LocalMailService::refresh() {
    if (!on_ || loading_) return;
    if (deps_.awake && !deps_.awake()) return;
    loading_ = true;
    emit changed();
    const std::shared_ptr<LocalMailIndex> index = index_;
    const QString tag = vipTag();
    const double at = now();
    // The answered senders change slowly: read again every six hours, and after a failed read.
    const bool repliedDue = repliedAt_ == 0 || at - repliedAt_ > repliedEveryMs;
    const QPointer<QObject> self(this);
    queue_.async([index, tag, at, repliedDue, self] {
        Result result;
        result.at = at;
        result.read = index->recent(most, tag, at - listedDays * 86'400'000);
        if (repliedDue && result.read.inbox) result.replied = index->replied(at - repliedDays * 86'400'000);
        SerialQueue::onMain(self, [self, result] { static_cast<LocalMailService*>(self.data())->apply(result); });
    });
}

void LocalMailService::apply(const Result& result) {
    loading_ = false;
    const LocalMailIndex::Read& read = result.read;
    missing_ = read.missing;
    if (result.replied) {
        replied_ = *result.replied;
        repliedAt_ = result.at;
    }
    if (!on_) { // switched off while the read ran
        emit changed();
        return;
    }
    if (read.inbox) {
        problem_.clear();
        inbox_ = read.inbox;
        QSet<QString> ids;
        for (const LocalMailMessage& m : read.inbox->messages)
            ids.insert(m.id);
        if (seen_) {
            const QList<LocalMailMessage> worth = LocalMail::worthAPeek(read.inbox->messages, *seen_, vips_, replied_);
            if (!worth.isEmpty() && !ctx_.focusMode()) peek(worth);
            seen_->unite(ids);
        } else {
            seen_ = ids; // the first read after switching on only learns what is there
        }
    } else {
        problem_ = read.problem;
        if (read.missing) inbox_.reset();
    }
    emit changed();
}

void LocalMailService::peek(const QList<LocalMailMessage>& worth) {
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
    ctx_.peekAsk(ask);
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
