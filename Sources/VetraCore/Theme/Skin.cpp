#include "VetraCore/Theme/Skin.h"

#include "VetraCore/Support/EnumQText.h"

namespace vetra {

namespace {
constexpr EnumRow<Skin> kSkins[] = {
    {Skin::og, "og"}, {Skin::apple, "apple"}, {Skin::aqua, "aqua"}, {Skin::eink, "eink"}};
constexpr EnumRow<Skin> kLabels[] = {
    {Skin::og, "OG"}, {Skin::apple, "Pure Apple"}, {Skin::aqua, "Aqua"}, {Skin::eink, "E-ink"}};
constexpr EnumRow<Skin> kBlurbs[] = {
    {Skin::og, "Pindle as it ships: soft pastel tiles and a springy pill."},
    {Skin::apple, "A system app: plain native controls, frosted materials, one clean font and line symbols."},
    {Skin::aqua, "Mac OS X, 2002: gel buttons that pulse, pinstripes, and the Genie."},
    {Skin::eink, "A Kindle page on the pill: ink on e-paper, refreshed, not animated."}};
} // namespace

QString rawValue(Skin skin) { return rawText(kSkins, skin); }
std::optional<Skin> parseSkin(const QString& raw) { return parseText(kSkins, raw); }

Skin storedSkin(const std::optional<QString>& stored) {
    if (!stored) return defaultSkin;
    return parseSkin(*stored).value_or(defaultSkin);
}

QString label(Skin skin) { return rawText(kLabels, skin); }
QString blurb(Skin skin) { return rawText(kBlurbs, skin); }

} // namespace vetra
