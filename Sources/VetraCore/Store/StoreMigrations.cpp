#include "VetraCore/Store/StoreMigrations.h"

#include "VetraCore/Store/Characters.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Shortcuts/Shortcuts.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vetra::StoreMigrations {

namespace {
// The longest welcome step kept; longer texts come from a damaged or foreign file.
constexpr qsizetype kWelcomeStepLength = 32;
} // namespace

QString versionKey() { return QStringLiteral("storeVersion"); }

JSONObject themeAndLoginItem(const JSONObject& object) {
    JSONObject patch;
    if (auto theme = lookupMember(object, QStringLiteral("theme"))) {
        const auto text = theme->string();
        const bool known = text && (*text == QLatin1String("light") || *text == QLatin1String("dark") ||
                                    *text == QLatin1String("system"));
        if (!known) patch.insert(QStringLiteral("theme"), QStringLiteral("light"));
    }
    if (auto login = lookupMember(object, QStringLiteral("loginItem"))) {
        if (auto text = login->string())
            patch.insert(QStringLiteral("loginItem"), *text == QLatin1String("true"));
        else if (!login->boolValue())
            patch.insert(QStringLiteral("loginItem"), JSONValue());
    }
    return patch;
}

JSONObject welcomeStep(const JSONObject& object) {
    JSONObject patch;
    auto step = lookupMember(object, QStringLiteral("onboardingStep"));
    if (!step || step->isNull()) return patch;
    if (auto text = step->string()) {
        if (characterCount(*text) > kWelcomeStepLength)
            patch.insert(QStringLiteral("onboardingStep"), firstCharacters(*text, kWelcomeStepLength));
    } else {
        patch.insert(QStringLiteral("onboardingStep"), JSONValue());
    }
    return patch;
}

JSONObject shortcutDefaults(const JSONObject& object) {
    JSONObject patch;
    const auto stored = lookupMember(object, QStringLiteral("shortcuts"));
    const auto members = stored ? stored->object() : std::nullopt;
    if (!members) return patch;
    const JSONObject moved = Shortcuts::movedDefaults(*members);
    if (moved != *members) patch.insert(QStringLiteral("shortcuts"), JSONValue(moved));
    return patch;
}

const QList<Migration>& all() {
    static const QList<Migration> table = {
        {1, QStringLiteral("theme and loginItem hold only what their readers accept"), themeAndLoginItem},
        {2, QStringLiteral("a half-done welcome step is a string of at most 32"), welcomeStep},
        {3, QStringLiteral("shortcuts still on an earlier default take today's; chosen ones stay"), shortcutDefaults},
    };
    return table;
}

qint64 latest() {
    qint64 highest = 0;
    for (const auto& m : all())
        highest = std::max(highest, m.version);
    return highest;
}

qint64 version(const JSONObject& object) {
    auto stored = lookupMember(object, versionKey());
    if (!stored) return 0;
    auto number = stored->number();
    if (!number || std::isnan(*number)) return 0;
    const double whole = std::trunc(*number);
    // 2^63 is the first double past the signed 64-bit range.
    if (whole >= 9223372036854775808.0) return std::numeric_limits<qint64>::max();
    if (whole < -9223372036854775808.0) return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(whole);
}

QList<Migration> pending(const JSONObject& object) {
    const qint64 current = version(object);
    QList<Migration> out;
    for (const auto& m : all())
        if (m.version > current) out.append(m);
    std::stable_sort(out.begin(), out.end(),
                     [](const Migration& a, const Migration& b) { return a.version < b.version; });
    return out;
}

std::optional<JSONObject> plan(const JSONObject& object) {
    const QList<Migration> todo = pending(object);
    if (todo.isEmpty()) return std::nullopt;
    JSONObject merged;
    JSONObject working = object;
    for (const auto& m : todo) {
        const JSONObject patch = m.patch(working);
        for (auto it = patch.cbegin(); it != patch.cend(); ++it) {
            merged.insert(it.key(), it.value());
            working.insert(it.key(), it.value());
        }
    }
    merged.insert(versionKey(), static_cast<double>(todo.last().version));
    return merged;
}

QStringList run(VetraStore& store) {
    const JSONObject object = store.read();
    QStringList names;
    for (const auto& m : pending(object))
        names.append(m.name);
    if (auto patch = plan(object)) store.write(*patch);
    return names;
}

} // namespace vetra::StoreMigrations
