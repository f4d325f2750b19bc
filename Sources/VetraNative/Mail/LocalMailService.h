#pragma once

#include "VetraCore/Mail/LocalMail.h"
#include "VetraCore/Support/SerialQueue.h"
#include "VetraNative/Platform/LocalMailIndex.h"

#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace vetra {

class TileContext;
class UrlOpener;
class VetraStore;

// The local mail card's service. While the user has switched the card on it reads the newest
// inbox mail of the user's notmuch index every five minutes (off the main thread), and the
// senders the user answered in the last 90 days every six hours; new unread mail that carries
// the important tag (the one the user named, "flagged" by default), comes from a sender the
// user marked, or from one the user answered, raises one notch peek. Main thread.
class LocalMailService : public QObject {
    Q_OBJECT
public:
    static inline const QString onKey = QStringLiteral("applemail.on");
    static inline const QString vipsKey = QStringLiteral("applemail.vips");
    static inline const QString vipTagKey = QStringLiteral("localmail.vipTag");
    static constexpr int most = 40;
    static constexpr double listedDays = 3;
    static constexpr double repliedDays = 90;
    static constexpr double repliedEveryMs = 6 * 3600 * 1000.0;
    static constexpr int intervalMs = 300000;

    struct Deps {
        std::function<double()> now;  // ms since 1970; the wall clock by default
        std::function<bool()> awake;  // the screens are on; nothing is read while they are off
    };

    LocalMailService(std::unique_ptr<LocalMailIndex> index, VetraStore& store, TileContext& ctx, UrlOpener& opener,
                     Deps deps = {});
    ~LocalMailService() override;
    // The panel the card peeks on; its views toast there too.
    TileContext& context() const { return ctx_; }

    // Arms the reads when the card is on (once, at launch).
    void start();
    // One read now, unless the card is off, a read is running or the screens are off.
    void refresh();
    void enable();
    void disable();
    // Marks or unmarks the message's sender as important.
    void toggleVIP(const LocalMailMessage& message);
    // The important tag, checked: the sentence why it was refused, or nothing when stored.
    std::optional<QString> setVipTag(const QString& tag);
    // Opens the message file with its default app, or a reply in the mail app (mailto).
    void act(const LocalMailMessage& message, bool reply);

    bool on() const { return on_; }
    const std::optional<LocalMailInbox>& inbox() const { return inbox_; }
    const QString& problem() const { return problem_; }
    bool missing() const { return missing_; }
    bool loading() const { return loading_; }
    const QSet<QString>& vips() const { return vips_; }
    const QSet<QString>& replied() const { return replied_; }
    bool isVip(const LocalMailMessage& message) const;
    QString vipTag() const;
    bool armed() const { return timer_.isActive(); }
    // The service's clock (ms since 1970), which the card's ages are counted by.
    double now() const;

signals:
    void changed();

private:
    struct Result {
        LocalMailIndex::Read read;
        std::optional<QSet<QString>> replied;
        double at = 0;
    };
    void arm();
    void apply(const Result& result);
    void peek(const QList<LocalMailMessage>& worth);

    std::shared_ptr<LocalMailIndex> index_;
    VetraStore& store_;
    TileContext& ctx_;
    UrlOpener& opener_;
    Deps deps_;
    SerialQueue queue_{QStringLiteral("local mail")};
    QTimer timer_;
    bool on_ = false;
    std::optional<LocalMailInbox> inbox_;
    QString problem_;
    bool missing_ = false;
    bool loading_ = false;
    QSet<QString> vips_;
    QSet<QString> replied_;
    double repliedAt_ = 0;
    std::optional<QSet<QString>> seen_;
};

} // namespace vetra
