// Generated from the design tables; keep the rows in table order.
#include "VetraCore/Theme/ThemeTables.h"

namespace vetra::ThemeTables {
const std::vector<BaseRow>& baseRows() {
    static const std::vector<BaseRow> rows{
        {QStringLiteral("ground"), {QStringLiteral("#FBFBFD"), QStringLiteral("#F4F4F4"), QStringLiteral("#060608"), QStringLiteral("#000000")}},
        {QStringLiteral("surface"), {QStringLiteral("#FFFFFF"), QStringLiteral("#FFFFFF"), QStringLiteral("#16171B"), QStringLiteral("#141414")}},
        {QStringLiteral("raised"), {QStringLiteral("#FFFFFF"), QStringLiteral("#FFFFFF"), QStringLiteral("#25262C"), QStringLiteral("#242424")}},
        {QStringLiteral("field"), {QStringLiteral("#FFFFFF"), QStringLiteral("#FFFFFF"), QStringLiteral("#FFFFFF0F"), QStringLiteral("#FFFFFF0F")}},
        {QStringLiteral("well"), {QStringLiteral("#FFFFFF"), QStringLiteral("#FFFFFF"), QStringLiteral("#0D0E11"), QStringLiteral("#0A0A0A")}},
        {QStringLiteral("hairline"), {QStringLiteral("#E9EAF1"), QStringLiteral("#E4E4E4"), QStringLiteral("#FFFFFF14"), QStringLiteral("#FFFFFF14")}},
        {QStringLiteral("ink"), {QStringLiteral("#111320"), QStringLiteral("#0A0A0A"), QStringLiteral("#F5F6F9"), QStringLiteral("#F5F5F5")}},
        {QStringLiteral("muted"), {QStringLiteral("#6B7085"), QStringLiteral("#6B6B6B"), QStringLiteral("#8C909C"), QStringLiteral("#8F8F8F")}},
        {QStringLiteral("muted-deep"), {QStringLiteral("#5F6478"), QStringLiteral("#5C5C5C"), QStringLiteral("#A0A4B0"), QStringLiteral("#A3A3A3")}},
        {QStringLiteral("ink-fixed"), {QStringLiteral("#111320"), QStringLiteral("#0A0A0A"), QStringLiteral("#111320"), QStringLiteral("#0A0A0A")}},
        {QStringLiteral("on-accent"), {QStringLiteral("#FFFFFF"), QStringLiteral("#FFFFFF"), QStringLiteral("#111320"), QStringLiteral("#0A0A0A")}},
        {QStringLiteral("pink"), {QStringLiteral("#F27BB5"), QStringLiteral("#0A0A0A"), QStringLiteral("#F27BB5"), QStringLiteral("#FFFFFF")}},
        {QStringLiteral("blue"), {QStringLiteral("#6D9EF0"), QStringLiteral("#3D3D3D"), QStringLiteral("#6D9EF0"), QStringLiteral("#D6D6D6")}},
        {QStringLiteral("tint-pink"), {QStringLiteral("#FFE6F1"), QStringLiteral("#EDEDED"), QStringLiteral("#F27BB529"), QStringLiteral("#FFFFFF24")}},
        {QStringLiteral("tint-blue"), {QStringLiteral("#E6EFFF"), QStringLiteral("#F0F0F0"), QStringLiteral("#6D9EF029"), QStringLiteral("#FFFFFF1A")}},
        {QStringLiteral("ink-pink"), {QStringLiteral("#A63A74"), QStringLiteral("#0A0A0A"), QStringLiteral("#E89DC0"), QStringLiteral("#F5F5F5")}},
        {QStringLiteral("ink-blue"), {QStringLiteral("#315CA8"), QStringLiteral("#0A0A0A"), QStringLiteral("#98B8F2"), QStringLiteral("#F5F5F5")}},
        {QStringLiteral("ink-violet"), {QStringLiteral("#5B47C2"), QStringLiteral("#0A0A0A"), QStringLiteral("#B6A9F7"), QStringLiteral("#F5F5F5")}},
        {QStringLiteral("ink-amber"), {QStringLiteral("#805A00"), QStringLiteral("#0A0A0A"), QStringLiteral("#E1B767"), QStringLiteral("#F5F5F5")}},
        {QStringLiteral("ink-green"), {QStringLiteral("#277650"), QStringLiteral("#0A0A0A"), QStringLiteral("#7BCC98"), QStringLiteral("#F5F5F5")}},
        {QStringLiteral("ink-teal"), {QStringLiteral("#25695F"), QStringLiteral("#0A0A0A"), QStringLiteral("#79C8BE"), QStringLiteral("#F5F5F5")}},
        {QStringLiteral("visor"), {QStringLiteral("#171A24"), QStringLiteral("#161616"), QStringLiteral("#171A24"), QStringLiteral("#161616")}},
        {QStringLiteral("panel-dark"), {QStringLiteral("#232732"), QStringLiteral("#262626"), QStringLiteral("#232732"), QStringLiteral("#262626")}},
        {QStringLiteral("panel-text"), {QStringLiteral("#E7E8EC"), QStringLiteral("#E8E8E8"), QStringLiteral("#E7E8EC"), QStringLiteral("#E8E8E8")}},
        {QStringLiteral("panel-muted"), {QStringLiteral("#AEB4C6"), QStringLiteral("#ADADAD"), QStringLiteral("#AEB4C6"), QStringLiteral("#ADADAD")}},
        {QStringLiteral("glow"), {QStringLiteral("#8FC2FF"), QStringLiteral("#FFFFFF"), QStringLiteral("#8FC2FF"), QStringLiteral("#FFFFFF")}},
        {QStringLiteral("pill-ground"), {QStringLiteral("#0B0B0F"), QStringLiteral("#0A0A0A"), QStringLiteral("#0B0B0F"), QStringLiteral("#0A0A0A")}},
        {QStringLiteral("pill-ink"), {QStringLiteral("#FFFFFF"), QStringLiteral("#FFFFFF"), QStringLiteral("#FFFFFF"), QStringLiteral("#FFFFFF")}},
        {QStringLiteral("tone-blossom"), {QStringLiteral("#FFE6F1"), QStringLiteral("#FFFFFF"), QStringLiteral("#17171B"), QStringLiteral("#141414")}},
        {QStringLiteral("tone-apricot"), {QStringLiteral("#FFE8E4"), QStringLiteral("#FFFFFF"), QStringLiteral("#17171B"), QStringLiteral("#141414")}},
        {QStringLiteral("tone-sand"), {QStringLiteral("#FCECDB"), QStringLiteral("#FFFFFF"), QStringLiteral("#17171B"), QStringLiteral("#141414")}},
        {QStringLiteral("tone-butter"), {QStringLiteral("#F3F0DB"), QStringLiteral("#FFFFFF"), QStringLiteral("#17171B"), QStringLiteral("#141414")}},
        {QStringLiteral("tone-mint"), {QStringLiteral("#E2F5E5"), QStringLiteral("#FFFFFF"), QStringLiteral("#17171B"), QStringLiteral("#141414")}},
        {QStringLiteral("tone-mist"), {QStringLiteral("#DBF5F4"), QStringLiteral("#FFFFFF"), QStringLiteral("#17171B"), QStringLiteral("#141414")}},
        {QStringLiteral("tone-sky"), {QStringLiteral("#E6EFFF"), QStringLiteral("#FFFFFF"), QStringLiteral("#17171B"), QStringLiteral("#141414")}},
        {QStringLiteral("tone-lilac"), {QStringLiteral("#EFECFF"), QStringLiteral("#FFFFFF"), QStringLiteral("#17171B"), QStringLiteral("#141414")}},
        {QStringLiteral("tone-mauve"), {QStringLiteral("#F8E9FA"), QStringLiteral("#FFFFFF"), QStringLiteral("#17171B"), QStringLiteral("#141414")}},
        {QStringLiteral("tone-violet"), {QStringLiteral("#E8E4FF"), QStringLiteral("#FFFFFF"), QStringLiteral("#17171B"), QStringLiteral("#141414")}},
        {QStringLiteral("green"), {QStringLiteral("#E2F5E5"), QStringLiteral("#FFFFFF"), QStringLiteral("#17171B"), QStringLiteral("#141414")}},
        {QStringLiteral("lavender"), {QStringLiteral("#EFECFF"), QStringLiteral("#FFFFFF"), QStringLiteral("#17171B"), QStringLiteral("#141414")}},
        {QStringLiteral("yellow"), {QStringLiteral("#F3F0DB"), QStringLiteral("#FFFFFF"), QStringLiteral("#17171B"), QStringLiteral("#141414")}},
        {QStringLiteral("peach"), {QStringLiteral("#FCECDB"), QStringLiteral("#FFFFFF"), QStringLiteral("#17171B"), QStringLiteral("#141414")}},
        {QStringLiteral("wash-1"), {QStringLiteral("#1113200D"), QStringLiteral("#0A0A0A0A"), QStringLiteral("#FFFFFF0F"), QStringLiteral("#FFFFFF0F")}},
        {QStringLiteral("wash-2"), {QStringLiteral("#1113201A"), QStringLiteral("#0A0A0A17"), QStringLiteral("#FFFFFF1A"), QStringLiteral("#FFFFFF1A")}},
        {QStringLiteral("wash-3"), {QStringLiteral("#11132029"), QStringLiteral("#0A0A0A26"), QStringLiteral("#FFFFFF29"), QStringLiteral("#FFFFFF29")}},
        {QStringLiteral("wash-4"), {QStringLiteral("#11132038"), QStringLiteral("#0A0A0A38"), QStringLiteral("#FFFFFF38"), QStringLiteral("#FFFFFF38")}},
        {QStringLiteral("veil"), {QStringLiteral("#FFFFFFB3"), QStringLiteral("#FFFFFFB3"), QStringLiteral("#FFFFFF14"), QStringLiteral("#FFFFFF14")}},
        {QStringLiteral("veil-strong"), {QStringLiteral("#FFFFFFDB"), QStringLiteral("#FFFFFFDB"), QStringLiteral("#FFFFFF1F"), QStringLiteral("#FFFFFF1F")}},
        {QStringLiteral("scrim"), {QStringLiteral("#FFFFFFDB"), QStringLiteral("#FFFFFFDB"), QStringLiteral("#060608D6"), QStringLiteral("#000000D6")}},
        {QStringLiteral("thumb"), {QStringLiteral("#11132033"), QStringLiteral("#0A0A0A33"), QStringLiteral("#FFFFFF2E"), QStringLiteral("#FFFFFF2E")}},
        {QStringLiteral("thumb-hover"), {QStringLiteral("#11132052"), QStringLiteral("#0A0A0A52"), QStringLiteral("#FFFFFF4D"), QStringLiteral("#FFFFFF4D")}},
        {QStringLiteral("tab-on"), {QStringLiteral("#111320"), QStringLiteral("#0A0A0A"), QStringLiteral("#3A3C46"), QStringLiteral("#F5F5F5")}},
        {QStringLiteral("tab-on-ink"), {QStringLiteral("#FFFFFF"), QStringLiteral("#FFFFFF"), QStringLiteral("#FFFFFF"), QStringLiteral("#0A0A0A")}},
        {QStringLiteral("tab-on-dot"), {QStringLiteral("#FFE6F1"), QStringLiteral("#FFFFFF"), QStringLiteral("#F27BB5"), QStringLiteral("#0A0A0A")}},
        {QStringLiteral("round-on"), {QStringLiteral("#111320"), QStringLiteral("#0A0A0A"), QStringLiteral("#6D9EF038"), QStringLiteral("#FFFFFF2E")}},
        {QStringLiteral("round-on-ink"), {QStringLiteral("#FFFFFF"), QStringLiteral("#FFFFFF"), QStringLiteral("#8FC2FF"), QStringLiteral("#FFFFFF")}},
        {QStringLiteral("sw-on"), {QStringLiteral("#111320"), QStringLiteral("#0A0A0A"), QStringLiteral("#6D9EF0"), QStringLiteral("#F5F5F5")}},
        {QStringLiteral("knob"), {QStringLiteral("#FFFFFF"), QStringLiteral("#FFFFFF"), QStringLiteral("#F4F5F8"), QStringLiteral("#0A0A0A")}},
        {QStringLiteral("toast-bg"), {QStringLiteral("#111320"), QStringLiteral("#0A0A0A"), QStringLiteral("#2A2C34"), QStringLiteral("#262626")}},
        {QStringLiteral("toast-ink"), {QStringLiteral("#FFFFFF"), QStringLiteral("#FFFFFF"), QStringLiteral("#EDEEF3"), QStringLiteral("#F0F0F0")}},
        {QStringLiteral("toast-wash"), {QStringLiteral("#FFFFFF29"), QStringLiteral("#FFFFFF29"), QStringLiteral("#FFFFFF1A"), QStringLiteral("#FFFFFF1A")}},
        {QStringLiteral("heat-1"), {QStringLiteral("#CFE0FB"), QStringLiteral("#E3E3E3"), QStringLiteral("#283C62"), QStringLiteral("#2E2E2E")}},
        {QStringLiteral("heat-2"), {QStringLiteral("#9DC0F6"), QStringLiteral("#B5B5B5"), QStringLiteral("#3F62A2"), QStringLiteral("#595959")}},
        {QStringLiteral("heat-3"), {QStringLiteral("#6D9EF0"), QStringLiteral("#737373"), QStringLiteral("#6D9EF0"), QStringLiteral("#949494")}},
        {QStringLiteral("heat-4"), {QStringLiteral("#3F76D8"), QStringLiteral("#262626"), QStringLiteral("#A8CEFF"), QStringLiteral("#E0E0E0")}},
        {QStringLiteral("mail-now"), {QStringLiteral("#FFDBD3"), QStringLiteral("#0A0A0A"), QStringLiteral("#EB846E29"), QStringLiteral("#F5F5F5")}},
        {QStringLiteral("mail-now-ink"), {QStringLiteral("#994A3A"), QStringLiteral("#FFFFFF"), QStringLiteral("#EBA390"), QStringLiteral("#0A0A0A")}},
        {QStringLiteral("mail-today"), {QStringLiteral("#F2E3C6"), QStringLiteral("#E3E3E3"), QStringLiteral("#E1B76724"), QStringLiteral("#FFFFFF24")}},
        {QStringLiteral("mail-today-ink"), {QStringLiteral("#805A00"), QStringLiteral("#0A0A0A"), QStringLiteral("#E1B767"), QStringLiteral("#EBEBEB")}},
        {QStringLiteral("mail-week"), {QStringLiteral("#D7E5FF"), QStringLiteral("#F2F2F2"), QStringLiteral("#6D9EF029"), QStringLiteral("#FFFFFF12")}},
        {QStringLiteral("mail-week-ink"), {QStringLiteral("#415FA0"), QStringLiteral("#4A4A4A"), QStringLiteral("#9EB7EB"), QStringLiteral("#A8A8A8")}},
        {QStringLiteral("sh-glyph"), {QStringLiteral("#28325A2E"), QStringLiteral("#0000002E"), QStringLiteral("#00000073"), QStringLiteral("#00000073")}},
        {QStringLiteral("focus"), {QStringLiteral("#6D9EF0"), QStringLiteral("#0A0A0A"), QStringLiteral("#8FC2FF"), QStringLiteral("#FFFFFF")}},
    };
    return rows;
}

const std::vector<Pair>& lightShadowRows() {
    static const std::vector<Pair> rows{
        {QStringLiteral("sh-1"),
         QStringLiteral("0 1px 2px rgba(40, 50, 90, 0.06), 0 12px 40px -18px rgba(40, 50, 90, 0.22)")},
        {QStringLiteral("sh-2"),
         QStringLiteral("0 2px 6px rgba(40, 50, 90, 0.08), 0 28px 64px -24px rgba(40, 50, 90, 0.34)")},
        {QStringLiteral("sh-near"),
         QStringLiteral("0 1px 2px rgba(40, 50, 90, 0.06)")},
        {QStringLiteral("sh-knob"),
         QStringLiteral("0 1px 2px rgba(40, 50, 90, 0.16)")},
        {QStringLiteral("sh-knob-lift"),
         QStringLiteral("0 1px 2px rgba(40, 50, 90, 0.2)")},
        {QStringLiteral("sh-tab-on"),
         QStringLiteral("none")},
    };
    return rows;
}

const std::vector<Pair>& monoLightShadowRows() {
    static const std::vector<Pair> rows{
        {QStringLiteral("sh-1"),
         QStringLiteral("inset 0 0 0 1px rgba(0, 0, 0, 0.07), 0 1px 2px rgba(0, 0, 0, 0.04), 0 12px 36px -20px rgba(0, 0, 0, 0.16)")},
        {QStringLiteral("sh-2"),
         QStringLiteral("inset 0 0 0 1px rgba(0, 0, 0, 0.09), 0 2px 6px rgba(0, 0, 0, 0.06), 0 28px 64px -26px rgba(0, 0, 0, 0.26)")},
        {QStringLiteral("sh-near"),
         QStringLiteral("inset 0 0 0 1px rgba(0, 0, 0, 0.06), 0 1px 2px rgba(0, 0, 0, 0.05)")},
        {QStringLiteral("sh-knob"),
         QStringLiteral("0 1px 2px rgba(0, 0, 0, 0.18)")},
        {QStringLiteral("sh-knob-lift"),
         QStringLiteral("0 1px 2px rgba(0, 0, 0, 0.22)")},
        {QStringLiteral("sh-tab-on"),
         QStringLiteral("none")},
    };
    return rows;
}

const std::vector<Pair>& darkShadowRows() {
    static const std::vector<Pair> rows{
        {QStringLiteral("sh-1"),
         QStringLiteral("inset 0 1px 0 rgba(255, 255, 255, 0.1), inset 0 0 0 1px rgba(255, 255, 255, 0.07), 0 1px 2px rgba(0, 0, 0, 0.6), 0 16px 40px -16px rgba(0, 0, 0, 0.9)")},
        {QStringLiteral("sh-2"),
         QStringLiteral("inset 0 1px 0 rgba(255, 255, 255, 0.13), inset 0 0 0 1px rgba(255, 255, 255, 0.1), 0 2px 6px rgba(0, 0, 0, 0.5), 0 28px 64px -24px rgba(0, 0, 0, 0.9)")},
        {QStringLiteral("sh-near"),
         QStringLiteral("inset 0 1px 0 rgba(255, 255, 255, 0.1), inset 0 0 0 1px rgba(255, 255, 255, 0.06), 0 1px 2px rgba(0, 0, 0, 0.5)")},
        {QStringLiteral("sh-knob"),
         QStringLiteral("0 1px 2px rgba(0, 0, 0, 0.45)")},
        {QStringLiteral("sh-knob-lift"),
         QStringLiteral("0 1px 3px rgba(0, 0, 0, 0.5)")},
        {QStringLiteral("sh-tab-on"),
         QStringLiteral("inset 0 1px 0 rgba(255, 255, 255, 0.14), inset 0 0 0 1px rgba(255, 255, 255, 0.06), 0 1px 3px rgba(0, 0, 0, 0.5)")},
    };
    return rows;
}

const std::vector<Pair>& appleLightRows() {
    static const std::vector<Pair> rows{
        {QStringLiteral("ground"), QStringLiteral("#F5F5F7")},
        {QStringLiteral("surface"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("raised"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("field"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("well"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("hairline"), QStringLiteral("#0000001A")},
        {QStringLiteral("ink"), QStringLiteral("#1D1D1F")},
        {QStringLiteral("muted"), QStringLiteral("#3C3C43A3")},
        {QStringLiteral("muted-deep"), QStringLiteral("#3C3C43B8")},
        {QStringLiteral("on-accent"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("pink"), QStringLiteral("#FF3B30")},
        {QStringLiteral("blue"), QStringLiteral("@accent")},
        {QStringLiteral("tint-pink"), QStringLiteral("#FF3B301F")},
        {QStringLiteral("tint-blue"), QStringLiteral("#0A84FF1F")},
        {QStringLiteral("ink-pink"), QStringLiteral("#FF2D55")},
        {QStringLiteral("ink-blue"), QStringLiteral("@accent")},
        {QStringLiteral("ink-violet"), QStringLiteral("@accent")},
        {QStringLiteral("ink-amber"), QStringLiteral("@accent")},
        {QStringLiteral("ink-green"), QStringLiteral("#248A3D")},
        {QStringLiteral("ink-teal"), QStringLiteral("@accent")},
        {QStringLiteral("wash-1"), QStringLiteral("#76768014")},
        {QStringLiteral("wash-2"), QStringLiteral("#76768024")},
        {QStringLiteral("wash-3"), QStringLiteral("#76768033")},
        {QStringLiteral("wash-4"), QStringLiteral("#76768047")},
        {QStringLiteral("veil"), QStringLiteral("#76768029")},
        {QStringLiteral("veil-strong"), QStringLiteral("#FFFFFFEB")},
        {QStringLiteral("scrim"), QStringLiteral("#FFFFFFDB")},
        {QStringLiteral("tab-on"), QStringLiteral("#FFFFFFD1")},
        {QStringLiteral("tab-on-ink"), QStringLiteral("#1D1D1F")},
        {QStringLiteral("tab-on-dot"), QStringLiteral("@accent")},
        {QStringLiteral("round-on"), QStringLiteral("@accent")},
        {QStringLiteral("round-on-ink"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("sw-on"), QStringLiteral("@accent")},
        {QStringLiteral("knob"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("focus"), QStringLiteral("@accent")},
        {QStringLiteral("panel-tint"), QStringLiteral("#F6F8FC66")},
    };
    return rows;
}

const std::vector<Pair>& appleDarkRows() {
    static const std::vector<Pair> rows{
        {QStringLiteral("ground"), QStringLiteral("#1E1E1E")},
        {QStringLiteral("surface"), QStringLiteral("#2C2C2E")},
        {QStringLiteral("raised"), QStringLiteral("#3A3A3C")},
        {QStringLiteral("field"), QStringLiteral("#FFFFFF14")},
        {QStringLiteral("well"), QStringLiteral("#1C1C1E")},
        {QStringLiteral("hairline"), QStringLiteral("#FFFFFF1A")},
        {QStringLiteral("ink"), QStringLiteral("#F5F5F7")},
        {QStringLiteral("muted"), QStringLiteral("#EBEBF599")},
        {QStringLiteral("muted-deep"), QStringLiteral("#EBEBF5B3")},
        {QStringLiteral("on-accent"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("pink"), QStringLiteral("#FF453A")},
        {QStringLiteral("blue"), QStringLiteral("@accent")},
        {QStringLiteral("tint-pink"), QStringLiteral("#FF453A33")},
        {QStringLiteral("tint-blue"), QStringLiteral("#0A84FF33")},
        {QStringLiteral("ink-pink"), QStringLiteral("#FF375F")},
        {QStringLiteral("ink-blue"), QStringLiteral("@accent")},
        {QStringLiteral("ink-violet"), QStringLiteral("@accent")},
        {QStringLiteral("ink-amber"), QStringLiteral("@accent")},
        {QStringLiteral("ink-green"), QStringLiteral("#30D158")},
        {QStringLiteral("ink-teal"), QStringLiteral("@accent")},
        {QStringLiteral("wash-1"), QStringLiteral("#FFFFFF0F")},
        {QStringLiteral("wash-2"), QStringLiteral("#FFFFFF1A")},
        {QStringLiteral("wash-3"), QStringLiteral("#FFFFFF29")},
        {QStringLiteral("wash-4"), QStringLiteral("#FFFFFF38")},
        {QStringLiteral("veil"), QStringLiteral("#7676803D")},
        {QStringLiteral("veil-strong"), QStringLiteral("#FFFFFF24")},
        {QStringLiteral("scrim"), QStringLiteral("#1E1E1ED6")},
        {QStringLiteral("tab-on"), QStringLiteral("#FFFFFF2E")},
        {QStringLiteral("tab-on-ink"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("tab-on-dot"), QStringLiteral("@accent")},
        {QStringLiteral("round-on"), QStringLiteral("@accent")},
        {QStringLiteral("round-on-ink"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("sw-on"), QStringLiteral("@accent")},
        {QStringLiteral("knob"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("focus"), QStringLiteral("@accent")},
        {QStringLiteral("panel-tint"), QStringLiteral("#1C1C1E80")},
    };
    return rows;
}

const std::vector<Pair>& aquaLightRows() {
    static const std::vector<Pair> rows{
        {QStringLiteral("ground"), QStringLiteral("#ECECEE")},
        {QStringLiteral("surface"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("raised"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("field"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("well"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("hairline"), QStringLiteral("#00000038")},
        {QStringLiteral("ink"), QStringLiteral("#000000")},
        {QStringLiteral("muted"), QStringLiteral("#4D4D4D")},
        {QStringLiteral("muted-deep"), QStringLiteral("#3A3A3A")},
        {QStringLiteral("ink-fixed"), QStringLiteral("#000000")},
        {QStringLiteral("on-accent"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("pink"), QStringLiteral("#E2331F")},
        {QStringLiteral("blue"), QStringLiteral("#3D8EF2")},
        {QStringLiteral("tint-pink"), QStringLiteral("#FFD6D0")},
        {QStringLiteral("tint-blue"), QStringLiteral("#D5E7FF")},
        {QStringLiteral("ink-pink"), QStringLiteral("#C42A17")},
        {QStringLiteral("ink-blue"), QStringLiteral("#1C5FC4")},
        {QStringLiteral("ink-violet"), QStringLiteral("#1C5FC4")},
        {QStringLiteral("ink-amber"), QStringLiteral("#1C5FC4")},
        {QStringLiteral("ink-green"), QStringLiteral("#2A8A18")},
        {QStringLiteral("ink-teal"), QStringLiteral("#1C5FC4")},
        {QStringLiteral("wash-1"), QStringLiteral("#0000000D")},
        {QStringLiteral("wash-2"), QStringLiteral("#0000001A")},
        {QStringLiteral("wash-3"), QStringLiteral("#0000002E")},
        {QStringLiteral("wash-4"), QStringLiteral("#0000003D")},
        {QStringLiteral("veil"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("veil-strong"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("scrim"), QStringLiteral("#ECECEEF0")},
        {QStringLiteral("tab-on"), QStringLiteral("#3D8EF2")},
        {QStringLiteral("tab-on-ink"), QStringLiteral("#000000")},
        {QStringLiteral("tab-on-dot"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("round-on"), QStringLiteral("#3D8EF2")},
        {QStringLiteral("round-on-ink"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("sw-on"), QStringLiteral("#3D8EF2")},
        {QStringLiteral("knob"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("focus"), QStringLiteral("#6FA9F5")},
        {QStringLiteral("panel-tint"), QStringLiteral("#FFFFFF66")},
    };
    return rows;
}

const std::vector<Pair>& einkLightRows() {
    static const std::vector<Pair> rows{
        {QStringLiteral("ground"), QStringLiteral("#E2E2DD")},
        {QStringLiteral("surface"), QStringLiteral("#E2E2DD")},
        {QStringLiteral("raised"), QStringLiteral("#E2E2DD")},
        {QStringLiteral("field"), QStringLiteral("#E2E2DD")},
        {QStringLiteral("well"), QStringLiteral("#E2E2DD")},
        {QStringLiteral("hairline"), QStringLiteral("#141414")},
        {QStringLiteral("ink"), QStringLiteral("#141414")},
        {QStringLiteral("muted"), QStringLiteral("#55554F")},
        {QStringLiteral("muted-deep"), QStringLiteral("#55554F")},
        {QStringLiteral("ink-fixed"), QStringLiteral("#141414")},
        {QStringLiteral("on-accent"), QStringLiteral("#E2E2DD")},
        {QStringLiteral("pink"), QStringLiteral("#141414")},
        {QStringLiteral("blue"), QStringLiteral("#141414")},
        {QStringLiteral("tint-pink"), QStringLiteral("#E2E2DD")},
        {QStringLiteral("tint-blue"), QStringLiteral("#E2E2DD")},
        {QStringLiteral("wash-1"), QStringLiteral("#1414140F")},
        {QStringLiteral("wash-2"), QStringLiteral("#1414141F")},
        {QStringLiteral("wash-3"), QStringLiteral("#1414142E")},
        {QStringLiteral("wash-4"), QStringLiteral("#1414143D")},
        {QStringLiteral("veil"), QStringLiteral("#E2E2DD")},
        {QStringLiteral("veil-strong"), QStringLiteral("#E2E2DD")},
        {QStringLiteral("scrim"), QStringLiteral("#E2E2DDF0")},
        {QStringLiteral("thumb"), QStringLiteral("#14141433")},
        {QStringLiteral("thumb-hover"), QStringLiteral("#14141452")},
        {QStringLiteral("tab-on"), QStringLiteral("#141414")},
        {QStringLiteral("tab-on-ink"), QStringLiteral("#E2E2DD")},
        {QStringLiteral("tab-on-dot"), QStringLiteral("#E2E2DD")},
        {QStringLiteral("round-on"), QStringLiteral("#141414")},
        {QStringLiteral("round-on-ink"), QStringLiteral("#E2E2DD")},
        {QStringLiteral("sw-on"), QStringLiteral("#141414")},
        {QStringLiteral("knob"), QStringLiteral("#E2E2DD")},
        {QStringLiteral("toast-bg"), QStringLiteral("#141414")},
        {QStringLiteral("toast-ink"), QStringLiteral("#E2E2DD")},
        {QStringLiteral("visor"), QStringLiteral("#141414")},
        {QStringLiteral("panel-text"), QStringLiteral("#E2E2DD")},
        {QStringLiteral("pill-ground"), QStringLiteral("#000000")},
        {QStringLiteral("pill-ink"), QStringLiteral("#E2E2DD")},
        {QStringLiteral("focus"), QStringLiteral("#141414")},
        {QStringLiteral("glow"), QStringLiteral("#E2E2DD")},
        {QStringLiteral("panel-tint"), QStringLiteral("#E2E2DD")},
    };
    return rows;
}

const std::vector<Pair>& appleLightShadowRows() {
    static const std::vector<Pair> rows{
        {QStringLiteral("sh-1"),
         QStringLiteral("inset 0 0 0 0.5px rgba(255, 255, 255, 0.8), 0 1px 1px rgba(0, 0, 0, 0.04)")},
        {QStringLiteral("sh-2"),
         QStringLiteral("inset 0 0 0 0.5px rgba(255, 255, 255, 0.9), 0 8px 24px -10px rgba(0, 18, 60, 0.3)")},
        {QStringLiteral("sh-near"),
         QStringLiteral("inset 0 0 0 0.5px rgba(0, 0, 0, 0.04), 0 1px 3px rgba(0, 0, 0, 0.14)")},
        {QStringLiteral("sh-knob"),
         QStringLiteral("0 1px 3px rgba(0, 0, 0, 0.25)")},
        {QStringLiteral("sh-knob-lift"),
         QStringLiteral("0 1px 3px rgba(0, 0, 0, 0.25)")},
        {QStringLiteral("sh-tab-on"),
         QStringLiteral("0 1px 3px rgba(0, 0, 0, 0.1)")},
    };
    return rows;
}

const std::vector<Pair>& appleDarkShadowRows() {
    static const std::vector<Pair> rows{
        {QStringLiteral("sh-1"),
         QStringLiteral("inset 0 0 0 0.5px rgba(255, 255, 255, 0.12)")},
        {QStringLiteral("sh-2"),
         QStringLiteral("inset 0 0 0 0.5px rgba(255, 255, 255, 0.16), 0 8px 24px -10px rgba(0, 0, 0, 0.6)")},
        {QStringLiteral("sh-near"),
         QStringLiteral("inset 0 0 0 0.5px rgba(255, 255, 255, 0.1), 0 1px 3px rgba(0, 0, 0, 0.4)")},
        {QStringLiteral("sh-knob"),
         QStringLiteral("0 1px 3px rgba(0, 0, 0, 0.4)")},
        {QStringLiteral("sh-knob-lift"),
         QStringLiteral("0 1px 3px rgba(0, 0, 0, 0.4)")},
        {QStringLiteral("sh-tab-on"),
         QStringLiteral("0 1px 3px rgba(0, 0, 0, 0.35)")},
    };
    return rows;
}

const std::vector<Pair>& aquaShadowRows() {
    static const std::vector<Pair> rows{
        {QStringLiteral("sh-1"),
         QStringLiteral("inset 0 0 0 1px rgba(0, 0, 0, 0.26), inset 0 1px 3px rgba(0, 0, 0, 0.16)")},
        {QStringLiteral("sh-2"),
         QStringLiteral("inset 0 0 0 1px rgba(0, 0, 0, 0.3), inset 0 1px 3px rgba(0, 0, 0, 0.18)")},
        {QStringLiteral("sh-near"),
         QStringLiteral("0 1px 1px rgba(0, 0, 0, 0.28)")},
        {QStringLiteral("sh-knob"),
         QStringLiteral("0 1px 2px rgba(0, 0, 0, 0.35)")},
        {QStringLiteral("sh-knob-lift"),
         QStringLiteral("0 1px 2px rgba(0, 0, 0, 0.35)")},
        {QStringLiteral("sh-tab-on"),
         QStringLiteral("none")},
    };
    return rows;
}

const std::vector<Pair>& einkShadowRows() {
    static const std::vector<Pair> rows{
        {QStringLiteral("sh-1"),
         QStringLiteral("none")},
        {QStringLiteral("sh-2"),
         QStringLiteral("none")},
        {QStringLiteral("sh-near"),
         QStringLiteral("none")},
        {QStringLiteral("sh-knob"),
         QStringLiteral("none")},
        {QStringLiteral("sh-knob-lift"),
         QStringLiteral("none")},
        {QStringLiteral("sh-tab-on"),
         QStringLiteral("none")},
    };
    return rows;
}

} // namespace vetra::ThemeTables
