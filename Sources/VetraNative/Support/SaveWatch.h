#pragma once

#include "VetraCore/Support/Subscription.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <functional>

class QTimer;

namespace vetra {

class TileContext;
class VetraStore;

// Says once, where the user is, that something the app keeps could not be saved (what
// failed, and that it will try again), and saves it again every `retryMs` until it goes in:
// room back on a full disk, a folder that can be written again. Also says where a damaged
// store file was kept aside. Main thread only; the store tells from any thread.
class SaveWatch : public QObject {
public:
    struct Deps {
        // Shows a line where the user is: the panel's toast (the sentence) while it is open,
        // the pill's line (the title over the sentence) otherwise.
        std::function<void(const QString& title, const QString& sentence)> tell;
        int retryMs = 15000;
    };

    explicit SaveWatch(Deps deps, QObject* parent = nullptr);
    // The app's: told on the panel's toast while the panel is open, else on the pill.
    static Deps forPanel(TileContext& ctx);
    ~SaveWatch() override;

    // `what` ("your settings", "the timers") did not go in with the error number `error`;
    // `again` saves it once more and says whether it went in. Told once until it goes in.
    void failed(const QString& what, int error, std::function<bool()> again);
    // `what` went in (a later save of its own): its trouble is over, without a word.
    void saved(const QString& what);
    // The store's failed saves are told and saved again through here; a damaged file it kept
    // aside is told with the place it was kept, once the pill is on the screen.
    void watch(VetraStore& store);

    bool failing(const QString& what) const { return again_.contains(what); }

    static QString failedSentence(const QString& what, int error);
    static QString keptAsideSentence(const QString& path);
    static QString settingsWords() { return QStringLiteral("your settings"); }

private:
    void retry();

    Deps deps_;
    QMap<QString, std::function<bool()>> again_;
    QTimer* timer_ = nullptr;
    Subscription storeProblems_;
};

} // namespace vetra
