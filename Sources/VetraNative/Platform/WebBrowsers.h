#pragma once

#include <optional>
#include <QList>
#include <QString>

namespace vetra {

// Opens web addresses in the default browser or in a chosen installed one (by its desktop
// entry id). Only http and https are ever handed over.
class WebBrowsers {
public:
    virtual ~WebBrowsers() = default;
    virtual bool installed(const QString& desktopId) = 0;
    // Nothing when the address was handed to a browser, else the sentence for the user.
    virtual std::optional<QString> open(const QString& url, const std::optional<QString>& desktopId) = 0;
};

// GIO desktop entries, falling back to the default handler of the scheme.
class GioWebBrowsers : public WebBrowsers {
public:
    bool installed(const QString& desktopId) override;
    std::optional<QString> open(const QString& url, const std::optional<QString>& desktopId) override;
};

class FakeWebBrowsers : public WebBrowsers {
public:
    QList<QString> present;
    QList<std::pair<QString, std::optional<QString>>> opened;
    bool installed(const QString& desktopId) override { return present.contains(desktopId); }
    std::optional<QString> open(const QString& url, const std::optional<QString>& desktopId) override {
        opened.append({url, desktopId});
        return std::nullopt;
    }
};

} // namespace vetra
