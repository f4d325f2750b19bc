#include "VetraCore/Mail/MailView.h"

namespace vetra {

namespace {

template <class T, class Read>
bool take(const JSONValue& json, const char* key, T& out, Read read, QString& why, bool required = true) {
    const auto member = json.member(QString::fromLatin1(key));
    if (!member || member->isNull()) {
        if (required) why = QStringLiteral("missing \"%1\"").arg(QLatin1String(key));
        return !required;
    }
    auto value = read(*member);
    if (!value) {
        why = QStringLiteral("\"%1\" has the wrong kind").arg(QLatin1String(key));
        return false;
    }
    out = *value;
    return true;
}

std::optional<MailView> decodeWithReason(const JSONValue& json, QString& why) {
    if (!json.object()) {
        why = QStringLiteral("not an object");
        return std::nullopt;
    }
    MailView v;
    auto text = [](const JSONValue& j) { return j.string(); };
    auto flag = [](const JSONValue& j) { return j.boolValue(); };
    auto number = [](const JSONValue& j) { return j.number(); };
    auto optText = [](const JSONValue& j) -> std::optional<std::optional<QString>> {
        if (auto s = j.string()) return std::optional<QString>(*s);
        return std::nullopt;
    };
    auto object = [](const JSONValue& j) -> std::optional<JSONValue> {
        if (j.object()) return j;
        return std::nullopt;
    };
    auto objectMap = [](const JSONValue& j) { return j.object(); };
    const bool ok = take(json, "source", v.source, text, why) && take(json, "account", v.account, text, why) &&
                    take(json, "connection", v.connection, text, why) && take(json, "demo", v.demo, flag, why) &&
                    take(json, "liveModel", v.liveModel, flag, why) && take(json, "needsKey", v.needsKey, flag, why) &&
                    take(json, "gmailAvailable", v.gmailAvailable, flag, why) &&
                    take(json, "lookbackHours", v.lookbackHours, number, why) &&
                    take(json, "emptyWindow", v.emptyWindow, flag, why) &&
                    take(json, "problem", v.problem, optText, why, false) &&
                    take(json, "error", v.error, optText, why, false) &&
                    take(json, "dashboard", v.dashboard, object, why) &&
                    take(json, "actions", v.actions, objectMap, why) &&
                    take(json, "triagedAt", v.triagedAt, optText, why, false);
    if (!ok) return std::nullopt;
    return v;
}

} // namespace

std::optional<QString> MailView::decodeError(const JSONValue& json) {
    QString why;
    if (decodeWithReason(json, why)) return std::nullopt;
    return why;
}

std::optional<MailView> MailView::decode(const JSONValue& json) {
    QString why;
    return decodeWithReason(json, why);
}

} // namespace vetra
