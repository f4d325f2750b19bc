#pragma once

#include "../../VetraCore/Connections/FakeHTTP.h"
#include "Support/TempDir.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/GitHub/GitHubService.h"

#include <algorithm>
#include <memory>

namespace vetra::test {

// The GitHub service over a scripted web client and a store in a temporary folder, with the
// contributions page the web client answers.
inline QList<ContribDay> oldestFirst(QList<ContribDay> days) {
    std::reverse(days.begin(), days.end());
    return days;
}

inline QString page(const QStringList& dates) {
    QString html;
    for (const QString& d : dates)
        html += QStringLiteral("<td class=\"ContributionCalendar-day\" data-date=\"%1\" data-level=\"2\" id=\"c%1\"></td>"
                               "<tool-tip for=\"c%1\">3 contributions</tool-tip>")
                    .arg(d);
    return html;
}

struct HubRig {
    TempDir dir;
    VetraStore store{dir.path()};
    FakeHTTP http;
    double now = 1.75e12;
    bool focus = false;
    QStringList peeks;
    // Setup's GitHub row, when the case has one; kept until the service has gone.
    std::optional<std::optional<QString>> saved;
    QStringList saves;
    std::function<void()> savedChanged;
    std::unique_ptr<GitHubService> service;

    GitHubService& make() {
        GitHubService::Deps d;
        d.store = &store;
        d.http = &http;
        d.now = [this] { return now; };
        d.focusMode = [this] { return focus; };
        d.peek = [this](const QString& t, const QString&, double) { peeks.append(t); };
        d.webHost = QStringLiteral("https://h");
        d.fallbackHost = QStringLiteral("https://j");
        if (saved) {
            d.saved = [this] { return *saved; };
            d.save = [this](const QString& name) {
                saves << name;
                saved = name;
            };
            d.onSaved = [this](std::function<void()> fn) {
                savedChanged = std::move(fn);
                return Subscription([this] { savedChanged = nullptr; });
            };
        }
        service = std::make_unique<GitHubService>(std::move(d));
        return *service;
    }
};


} // namespace vetra::test
