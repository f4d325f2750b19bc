#pragma once

#include "VetraCore/Mail/LocalMail.h"
#include "VetraCore/Support/SerialQueue.h"
#include "VetraNative/Platform/LocalMailIndex.h"

#include <QObject>
#include <QSet>
#include <QTimer>

#include <memory>
#include <optional>

namespace vetra {

class TileContext;
class UrlOpener;
class VetraStore;

// The local mail card's service: reads the newest inbox messages of the user's notmuch index
// every five minutes (off the main thread), and raises one notch peek when new unread mail
// from an important sender (the tag the user named, "flagged" by default) arrives. Main thread.
class LocalMailService : public QObject {
    Q_OBJECT
public:
    static inline const QString vipTagKey = QStringLiteral("localmail.vipTag");
    static constexpr int most = 40;
    static constexpr int intervalMs = 300000;

    LocalMailService(std::unique_ptr<LocalMailIndex> index, VetraStore& store, TileContext& ctx, UrlOpener& opener);
    ~LocalMailService() override;
    static LocalMailService& shared();

    // Reads now and every five minutes after.
    void start();
    void refresh();
    // Opens the message file with its default app, or a reply in the mail app (mailto).
    void act(const LocalMailMessage& message, bool reply);

    const std::optional<LocalMailInbox>& inbox() const { return inbox_; }
    const QString& problem() const { return problem_; }
    bool missing() const { return missing_; }
    bool loading() const { return loading_; }
    QString vipTag() const;

signals:
    void changed();

private:
    void apply(const LocalMailIndex::Read& read);
    void peek(const QList<LocalMailMessage>& worth);

    std::shared_ptr<LocalMailIndex> index_;
    VetraStore& store_;
    TileContext& ctx_;
    UrlOpener& opener_;
    SerialQueue queue_{QStringLiteral("local mail")};
    QTimer timer_;
    std::optional<LocalMailInbox> inbox_;
    QString problem_;
    bool missing_ = false;
    bool loading_ = false;
    std::optional<QSet<QString>> seen_;
};

} // namespace vetra
