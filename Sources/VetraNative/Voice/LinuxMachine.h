#pragma once

#include "VetraCore/Assistant/AssistantHosts.h"
#include "VetraCore/Assistant/Persona.h"

#include <QHash>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>

namespace vetra {

class DesktopApps;
class SerialQueue;
class TileContext;
class UrlOpener;
class VetraStore;

// The assistant's hold on this computer. A command runs with /bin/sh -c (not a login shell)
// in the home folder, for at most `shellSeconds`, with an environment that holds none of the
// app's secrets; an app is found by its desktop entry and started through GIO; a link opens
// with the desktop's browser, http and https only. Commands and launches run on the machine
// queue; the asks are held cards on the notch that read a time-out as no.
class LinuxMachine : public MachineHost {
public:
    struct Deps {
        TileContext* ctx = nullptr;
        std::shared_ptr<DesktopApps> apps;
        UrlOpener* urls = nullptr;
        QHash<QString, QString> environment; // the app's own, before scrubbing
        QString home;
        double shellSeconds = 8;
        double askSeconds = 20;
    };
    static constexpr qsizetype maxOutput = 65536;

    explicit LinuxMachine(Deps deps);
    ~LinuxMachine() override;
    // Over the app's environment, the desktop's entries and opener, and the panel's context.
    static std::shared_ptr<LinuxMachine> forApp(TileContext& ctx);

    QCoro::Task<std::optional<App>> findApp(QString name) override;
    QCoro::Task<bool> openApp(App app) override;
    QCoro::Task<bool> openURL(QUrl url) override;
    QCoro::Task<std::optional<ShellRun>> shell(QString command) override;
    QCoro::Task<bool> approve(Ask ask) override;

    // The environment a command gets: the app's without any variable whose name ends in
    // "_KEY", holds "TOKEN", "SECRET" or "PASSWORD", or starts with "VETRA_" or "PINDLE_".
    static QMap<QString, QString> scrubbed(const QHash<QString, QString>& environment);

private:
    Deps deps_;
    std::unique_ptr<SerialQueue> queue_;
};

// The teasing level, kept in the store under "roastLevel" as its number.
class RoastSetting : public RoastStore {
public:
    explicit RoastSetting(VetraStore& store) : store_(store) {}
    RoastLevel roastLevel() override;
    void setRoastLevel(RoastLevel level) override;

private:
    VetraStore& store_;
};

} // namespace vetra
