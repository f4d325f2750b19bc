#pragma once

// A terminal of another program (xterm) that holds the keys before the app is used; what
// reaches it is kept in a file, key by key. It ends with the test that made it.
#include "Support/EndsWithProgram.h"
#include "Support/EventLoop.h"
#include "XTestInput.h"

#include <QFile>
#include <QProcess>
#include <QRect>
#include <QString>
#include <memory>
#include <optional>

namespace vetra::test {

struct OtherTerminal {
    std::shared_ptr<X11Connection> x = X11Connection::shared();
    QString heard;
    QString title = QStringLiteral("another program");
    QString geometry = QStringLiteral("40x5+40+520");
    QProcess process;
    std::optional<xcb_window_t> window;

    explicit OtherTerminal(QString file) : heard(std::move(file)) {}
    bool start() {
        endsWithProgram(process);
        process.start(QStringLiteral("xterm"),
                      {QStringLiteral("-T"), title, QStringLiteral("-geometry"), geometry, QStringLiteral("-e"),
                       QStringLiteral("sh"), QStringLiteral("-c"),
                       QStringLiteral("stty -icanon -echo; exec cat > '%1'").arg(heard)});
        if (!process.waitForStarted(10000)) return false;
        return waitFor([&] {
            for (const xcb_window_t w : x->clientList())
                if (x->windowClass(w) == QLatin1String("XTerm")) window = w;
            return window && QFile::exists(heard);
        }, 20000);
    }
    ~OtherTerminal() {
        if (process.state() == QProcess::NotRunning) return;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    QString text() const {
        QFile f(heard);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    bool hasKeys() const { return window && x->activeWindow() == *window; }
    // The user clicks into it; a click the manager was not ready for is given again. The
    // press waits for the server to have the pointer over the terminal: the window manager
    // maps a new window's frame a moment after it lists it, and a press meanwhile lands on
    // the desktop, whose click openbox answers by focusing nothing, just after it has made
    // the new window active.
    bool takeKeys() {
        for (int tries = 0; tries < 5 && window; ++tries) {
            const std::optional<QRect> at = x->windowFrame(*window);
            if (!at) return false;
            pointTo(*x, at->center());
            if (!waitFor([&] { return pointerIn(*x, *window); }, 3000)) continue;
            click(*x, at->center());
            if (waitFor([&] { return hasKeys(); }, 3000)) return true;
        }
        return false;
    }
};

} // namespace vetra::test
