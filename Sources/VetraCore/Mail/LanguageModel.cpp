#include "VetraCore/Mail/LanguageModel.h"

#include "VetraCore/Support/EnumQText.h"

namespace vetra {

namespace languagemodeldetail {
constexpr EnumRow<ModelTier> kModelTiers[] = {{ModelTier::light, "light"}, {ModelTier::heavy, "heavy"}};
} // namespace languagemodeldetail

QString rawValue(ModelTier tier) { return rawText(languagemodeldetail::kModelTiers, tier); }
std::optional<ModelTier> parseModelTier(const QString& text) {
    return parseText(languagemodeldetail::kModelTiers, text);
}

} // namespace vetra
