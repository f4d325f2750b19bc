#include "VetraCore/Theme/MotionProfile.h"

#include "VetraCore/Support/EnumQText.h"

#include <algorithm>
#include <cmath>

namespace vetra {

namespace {
constexpr EnumRow<MotionProfile::Kind> kKinds[] = {{MotionProfile::Kind::spring, "spring"},
                                                   {MotionProfile::Kind::refresh, "refresh"},
                                                   {MotionProfile::Kind::genie, "genie"}};
} // namespace

QString rawValue(MotionProfile::Kind kind) { return rawText(kKinds, kind); }
std::optional<MotionProfile::Kind> parseMotionProfileKind(const QString& raw) {
    return parseText(kKinds, raw);
}

namespace MotionProfiles {

double hundredths(double value) { return std::round(value * 100.0) / 100.0; }

bool adjustsSprings(const MotionProfile& profile) {
    return profile.damping != 0 || profile.response != 0 || profile.tallLag != 0;
}

ProfiledSpring adjust(ProfiledSpring spring, bool tall, const MotionProfile& profile) {
    if (!adjustsSprings(profile)) return spring;
    const double damping = std::clamp(hundredths(spring.damping + profile.damping), 0.3, 1.0);
    const double response = hundredths(spring.response + profile.response + (tall ? profile.tallLag : 0.0));
    return {response, damping};
}

bool allowsMorphBlur(const MotionProfile& profile) {
    return profile.blur && profile.kind == MotionProfile::Kind::spring;
}

} // namespace MotionProfiles

} // namespace vetra
