#pragma once

#include "VetraCore/Home/HomeTypes.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace vetra {

// Turns what a person says or types ("the bedroom lamp", "movie time") into a device or a
// scene, and words device commands for the approval card. It also holds the four built-in
// scenes every home gets, whose steps are device descriptions resolved when proposed.
namespace HomeMatch {

struct StepTemplate {
    QString query; // resolved with device() at proposal time
    CommandAction action = CommandAction::turnOn;
    std::optional<JSONObject> params;
};

struct SceneTemplate {
    QString id;
    QString name;
    QStringList aliases;
    QList<StepTemplate> steps;
};

// Lower-cased; ASCII letters and digits kept, every run of anything else one space between
// them ("Kid's Room-Lamp" is "kid s room lamp").
QString normalize(const QString& text);
QStringList tokenize(const QString& text);
// The categories ("geyser", "ac", "light", "fan", "tv") whose words appear whole in the text.
QSet<QString> categories(const QString& normalized);
// The device that scores best (tokens, categories, a substring point); the earlier one on a
// tie; none when nothing scores at least 1.
std::optional<Device> device(const QString& query, const QList<Device>& devices);
std::optional<SceneTemplate> scene(const QString& text);
std::optional<SceneSummary> hubScene(const QString& text, const QList<SceneSummary>& list);
// "Turn on Lamp", "Set AC to 24°C", ...
QString describe(const Device& device, const Command& command);
// A device's state as the assistant says it: "on at 80%", "on, set to 24°C", "29.5°C", "closed".
QString formatState(const Device& device);
// Wake Up, Leaving, Movie, Good Night.
const QList<SceneTemplate>& scenes();

} // namespace HomeMatch

} // namespace vetra
