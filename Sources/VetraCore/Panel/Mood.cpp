#include "VetraCore/Panel/Mood.h"

#include "VetraCore/Support/EnumQText.h"

namespace vetra {

namespace {
constexpr EnumRow<Mood> kMoods[] = {
    {Mood::idle, "idle"},       {Mood::happy, "happy"},         {Mood::thinking, "thinking"},
    {Mood::focused, "focused"}, {Mood::sleepy, "sleepy"},       {Mood::waiting, "waiting"},
    {Mood::done, "done"},       {Mood::celebrate, "celebrate"}, {Mood::working, "working"},
    {Mood::tool, "tool"},       {Mood::error, "error"}};
} // namespace

QString rawValue(Mood mood) { return rawText(kMoods, mood); }
std::optional<Mood> parseMood(const QString& raw) { return parseText(kMoods, raw); }

} // namespace vetra
