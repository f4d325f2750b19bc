#pragma once

#include <QString>
#include <array>
#include <utility>
#include <vector>

// Raw rows of the token, shadow and skin overlay tables, in table order. ThemeTokens and
// SkinSpec turn them into lookup tables once.
namespace vetra::ThemeTables {

struct BaseRow {
    QString token;
    // light, monoLight, dark, monoDark
    std::array<QString, 4> values;
};
using Pair = std::pair<QString, QString>;

const std::vector<BaseRow>& baseRows();
const std::vector<Pair>& lightShadowRows();
const std::vector<Pair>& monoLightShadowRows();
const std::vector<Pair>& darkShadowRows();

const std::vector<Pair>& appleLightRows();
const std::vector<Pair>& appleDarkRows();
const std::vector<Pair>& aquaLightRows();
const std::vector<Pair>& einkLightRows();
const std::vector<Pair>& appleLightShadowRows();
const std::vector<Pair>& appleDarkShadowRows();
const std::vector<Pair>& aquaShadowRows();
const std::vector<Pair>& einkShadowRows();

} // namespace vetra::ThemeTables
