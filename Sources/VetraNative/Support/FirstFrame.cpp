#include "VetraNative/Support/FirstFrame.h"

#include "VetraCore/Support/Env.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <utility>
#include <vector>

namespace vetra::FirstFrame {
namespace {

struct Waiting {
    QPointer<QObject> context;
    std::function<void()> work;
};

// Watches every object's events until the first widget paint, then hands the waiting work
// to the next turn of the loop.
class Watch final : public QObject {
public:
    explicit Watch(QObject* parent) : QObject(parent) {
        fallback_.setSingleShot(true);
        fallback_.setInterval(fallbackMs);
        connect(&fallback_, &QTimer::timeout, this, [this] { painted(); });
        fallback_.start();
    }
    std::vector<Waiting> waiting;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) painted();
        return false;
    }

private:
    void painted();
    QTimer fallback_;
};

bool& seen() {
    static bool value = false;
    return value;
}

QPointer<Watch>& watch() {
    static QPointer<Watch> value;
    return value;
}

void runSoon(std::vector<Waiting> list) {
    if (list.empty()) return;
    QTimer::singleShot(0, qApp, [list = std::move(list)] {
        for (const Waiting& w : list)
            if (w.context) w.work();
    });
}

void Watch::painted() {
    if (seen()) return;
    seen() = true;
    qApp->removeEventFilter(this);
    runSoon(std::move(waiting));
    waiting.clear();
    deleteLater();
}

// A headless run shows no window, so no frame is worth waiting for.
bool windowless() { return Env::headless() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()); }

} // namespace

void after(QObject* context, std::function<void()> work) {
    if (!work) return;
    if (seen() || windowless()) {
        runSoon({Waiting{context, std::move(work)}});
        return;
    }
    if (!watch()) {
        watch() = new Watch(qApp);
        qApp->installEventFilter(watch());
    }
    watch()->waiting.push_back(Waiting{context, std::move(work)});
}

bool shown() { return seen() || windowless(); }

void resetForTesting() {
    if (watch()) {
        qApp->removeEventFilter(watch());
        delete watch();
    }
    seen() = false;
}

} // namespace vetra::FirstFrame
