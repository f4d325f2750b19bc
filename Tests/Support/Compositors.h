#pragma once

// The compositing managers a screen test runs under, each started for the run of a case and
// ended by its own pid: xcompmgr blending see-through windows, xcompmgr with its client-side
// shadows (-c, as most openbox and LXDE users run it), and picom with its shadows, with no
// settings at all but --shadow, and with the settings Debian ships as its example (as a user
// copies them, with no wait for a vertical blank, which a virtual screen never gives).
#include "VetraNative/Platform/X11Connection.h"

#include "Support/EventLoop.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace vetra::test {

enum class Compositing { none, xcompmgr, xcompmgrShadows, picomBare, picomSample };

inline const char* compositingName(Compositing c) {
    switch (c) {
    case Compositing::none:
        return "NoCompositor";
    case Compositing::xcompmgr:
        return "WithXcompmgr";
    case Compositing::xcompmgrShadows:
        return "WithXcompmgrShadows";
    case Compositing::picomBare:
        return "WithPicomShadowsAndNoSettings";
    case Compositing::picomSample:
        return "WithPicomSampleSettings";
    }
    return "";
}

// Whether the compositor draws shadows of its own around windows.
inline bool castsShadows(Compositing c) {
    return c == Compositing::xcompmgrShadows || c == Compositing::picomBare || c == Compositing::picomSample;
}

class RunningCompositor {
public:
    RunningCompositor() = default;
    RunningCompositor(const RunningCompositor&) = delete;
    RunningCompositor& operator=(const RunningCompositor&) = delete;
    ~RunningCompositor() { stop(); }

    // True once the compositor holds the screen (at once for `none`); false when it is not
    // installed, its settings cannot be had, or it never takes the screen.
    bool start(Compositing kind) {
        if (kind == Compositing::none) return true;
        const bool picom = kind == Compositing::picomBare || kind == Compositing::picomSample;
        const QString program =
            QStandardPaths::findExecutable(picom ? QStringLiteral("picom") : QStringLiteral("xcompmgr"));
        if (program.isEmpty()) return false;
        QStringList args;
        if (kind == Compositing::xcompmgrShadows) args << QStringLiteral("-c");
        if (picom) {
            // No settings file is no settings at all only when picom is told to read an empty one:
            // it would otherwise read the user's.
            if (!settings_.open()) return false;
            if (kind == Compositing::picomSample) {
                QFile sample(QStringLiteral("/usr/share/doc/picom/examples/picom.sample.conf"));
                if (!sample.open(QIODevice::ReadOnly)) return false;
                const QRegularExpression vsync(QStringLiteral("^vsync = true;"),
                                               QRegularExpression::MultilineOption);
                settings_.write(QString::fromUtf8(sample.readAll())
                                    .replace(vsync, QStringLiteral("vsync = false;"))
                                    .toUtf8());
            }
            settings_.flush();
            args << QStringLiteral("--config") << settings_.fileName() << QStringLiteral("--backend")
                 << QStringLiteral("xrender");
            if (kind == Compositing::picomBare) args << QStringLiteral("--shadow");
        }
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.start(program, args);
        return process_.waitForStarted() &&
               waitFor([] { return X11Connection::shared()->compositing(); }, 20000);
    }
    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
        waitFor([] { return !X11Connection::shared()->compositing(); }, 20000);
    }

private:
    QProcess process_;
    QTemporaryFile settings_;
};

} // namespace vetra::test
