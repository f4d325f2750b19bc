#include "VetraCore/Home/HomeMatch.h"

namespace vetra::HomeMatch {

namespace {

struct Category {
    const char* name;
    QList<const char*> words;
};

const QList<Category>& categoryTable() {
    static const QList<Category> table{
        {"geyser", {"geyser", "geezer", "water heater", "heater"}},
        {"ac", {"ac", "air conditioner", "air conditioning", "aircon", "cooling", "climate"}},
        {"light", {"light", "lights", "lamp", "lamps", "bulb", "bulbs"}},
        {"fan", {"fan", "ceiling fan", "pedestal fan"}},
        {"tv", {"tv", "television", "telly"}},
    };
    return table;
}

JSONObject one(const char* key, JSONValue value) {
    JSONObject o;
    o.insert(QString::fromLatin1(key), std::move(value));
    return o;
}

// A template's id, name and aliases, each normalised, in that order.
QStringList candidates(const SceneTemplate& t) {
    QStringList out{normalize(t.id), normalize(t.name)};
    for (const QString& alias : t.aliases)
        out.append(normalize(alias));
    return out;
}

bool fits(const QString& candidate, const QString& text) {
    return candidate == text || text.contains(candidate) || candidate.contains(text);
}

QString paramText(const Command& command, const char* key) {
    if (!command.params || command.params->isEmpty()) return QStringLiteral("undefined");
    const auto it = command.params->constFind(QString::fromLatin1(key));
    if (it == command.params->constEnd()) return QStringLiteral("undefined");
    return templateText(*it);
}

} // namespace

QString normalize(const QString& text) {
    const QString lower = text.toLower();
    QString out;
    out.reserve(lower.size());
    bool gap = false;
    for (QChar c : lower) {
        const char16_t u = c.unicode();
        const bool keep = (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
        if (!keep) {
            gap = true;
            continue;
        }
        if (gap && !out.isEmpty()) out.append(u' ');
        gap = false;
        out.append(c);
    }
    return out;
}

QStringList tokenize(const QString& text) { return normalize(text).split(u' ', Qt::SkipEmptyParts); }

QSet<QString> categories(const QString& normalized) {
    const QString padded = u' ' + normalized + u' ';
    QSet<QString> found;
    for (const Category& c : categoryTable()) {
        const QString name = QString::fromLatin1(c.name);
        bool hit = padded.contains(u' ' + name + u' ');
        for (const char* word : c.words) {
            if (hit) break;
            hit = padded.contains(u' ' + QString::fromLatin1(word) + u' ');
        }
        if (hit) found.insert(name);
    }
    return found;
}

std::optional<Device> device(const QString& query, const QList<Device>& devices) {
    const QString q = normalize(query);
    if (q.isEmpty()) return std::nullopt;
    const QStringList qTokens = tokenize(query);
    const QSet<QString> tokens(qTokens.cbegin(), qTokens.cend());
    const QSet<QString> cats = categories(q);
    std::optional<Device> best;
    int bestScore = 0;
    for (const Device& d : devices) {
        const QString kindWord = rawValue(d.kind);
        const QString text = normalize(d.name + u' ' + d.room + u' ' + kindWord);
        QSet<QString> own;
        for (const QString& t : tokenize(d.name))
            own.insert(t);
        for (const QString& t : tokenize(d.room))
            own.insert(t);
        own.insert(kindWord);
        const QSet<QString> ownCats = categories(text);
        int score = 0;
        for (const QString& t : tokens)
            if (own.contains(t)) score += 1;
        for (const QString& c : cats)
            if (ownCats.contains(c)) score += 2;
        if (q.size() >= 3 && text.contains(q)) score += 1;
        if (score >= 1 && score > bestScore) {
            best = d;
            bestScore = score;
        }
    }
    return best;
}

std::optional<SceneTemplate> scene(const QString& text) {
    const QString t = normalize(text);
    if (t.isEmpty()) return std::nullopt;
    for (const SceneTemplate& s : scenes())
        for (const QString& c : candidates(s))
            if (fits(c, t)) return s;
    return std::nullopt;
}

std::optional<SceneSummary> hubScene(const QString& text, const QList<SceneSummary>& list) {
    const QString t = normalize(text);
    if (t.isEmpty()) return std::nullopt;
    for (const SceneSummary& s : list)
        for (const QString& c : {normalize(s.id), normalize(s.name)})
            if (fits(c, t)) return s;
    return std::nullopt;
}

QString describe(const Device& device, const Command& command) {
    const QString& name = device.name;
    switch (command.action) {
    case CommandAction::turnOn: return QStringLiteral("Turn on ") + name;
    case CommandAction::turnOff: return QStringLiteral("Turn off ") + name;
    case CommandAction::setTemperature:
        return QStringLiteral("Set ") + name + QStringLiteral(" to ") + paramText(command, "temperature") +
               QStringLiteral("°C");
    case CommandAction::setBrightness:
        return QStringLiteral("Set ") + name + QStringLiteral(" to ") + paramText(command, "brightness") +
               QStringLiteral("% brightness");
    case CommandAction::setSpeed:
        return QStringLiteral("Set ") + name + QStringLiteral(" to ") + paramText(command, "speed") +
               QStringLiteral(" speed");
    case CommandAction::open: return QStringLiteral("Open ") + name;
    case CommandAction::close: return QStringLiteral("Close ") + name;
    }
    return name;
}

QString formatState(const Device& device) {
    const auto attr = [&](const char* key, const char* missing) {
        const auto it = device.attributes.constFind(QString::fromLatin1(key));
        return it == device.attributes.constEnd() ? QString::fromLatin1(missing) : templateText(*it);
    };
    const bool on = device.state == QLatin1String("on");
    switch (device.kind) {
    case DeviceKind::light:
        return on ? QStringLiteral("on at ") + attr("brightness", "?") + u'%' : QStringLiteral("off");
    case DeviceKind::climate:
        return on ? QStringLiteral("on, set to ") + attr("target_temperature", "undefined") + QStringLiteral("°C")
                  : QStringLiteral("off");
    case DeviceKind::fan:
        return on ? QStringLiteral("on, ") + attr("speed", "undefined") + QStringLiteral(" speed") : QStringLiteral("off");
    case DeviceKind::sensor: return device.state + attr("unit_of_measurement", "");
    case DeviceKind::switch_:
    case DeviceKind::cover:
    case DeviceKind::media: break;
    }
    return device.state;
}

const QList<SceneTemplate>& scenes() {
    using A = CommandAction;
    static const QList<SceneTemplate> table{
        {QStringLiteral("wake_up"),
         QStringLiteral("Wake Up"),
         {QStringLiteral("wake up"), QStringLiteral("good morning"), QStringLiteral("rise and shine")},
         {{QStringLiteral("ac"), A::turnOff, std::nullopt},
          {QStringLiteral("living room lights"), A::setBrightness, one("brightness", 40)},
          {QStringLiteral("bedroom lights"), A::setBrightness, one("brightness", 40)},
          {QStringLiteral("geyser"), A::turnOn, std::nullopt}}},
        {QStringLiteral("leaving"),
         QStringLiteral("Leaving"),
         {QStringLiteral("leaving home"), QStringLiteral("leave home"), QStringLiteral("heading out"),
          QStringLiteral("going out")},
         {{QStringLiteral("ac"), A::turnOff, std::nullopt},
          {QStringLiteral("living room lights"), A::turnOff, std::nullopt},
          {QStringLiteral("bedroom lights"), A::turnOff, std::nullopt},
          {QStringLiteral("fan"), A::turnOff, std::nullopt},
          {QStringLiteral("tv"), A::turnOff, std::nullopt},
          {QStringLiteral("geyser"), A::turnOff, std::nullopt}}},
        {QStringLiteral("movie"),
         QStringLiteral("Movie"),
         {QStringLiteral("movie time"), QStringLiteral("movie night"), QStringLiteral("watch a movie")},
         {{QStringLiteral("living room lights"), A::setBrightness, one("brightness", 20)},
          {QStringLiteral("bedroom lights"), A::setBrightness, one("brightness", 20)},
          {QStringLiteral("tv"), A::turnOn, std::nullopt}}},
        {QStringLiteral("good_night"),
         QStringLiteral("Good Night"),
         {QStringLiteral("good night"), QStringLiteral("goodnight"), QStringLiteral("bedtime"),
          QStringLiteral("sleep mode"), QStringLiteral("going to sleep")},
         {{QStringLiteral("living room lights"), A::turnOff, std::nullopt},
          {QStringLiteral("bedroom lights"), A::turnOff, std::nullopt},
          {QStringLiteral("ac"), A::setTemperature, one("temperature", 26)},
          {QStringLiteral("fan"), A::setSpeed, one("speed", "low")}}},
    };
    return table;
}

} // namespace vetra::HomeMatch
