#include "VetraCore/Theme/MotionProfile.h"

#include <algorithm>
#include <cmath>

namespace vetra {

QString rawValue(MotionProfile::Kind kind) {
    switch (kind) {
    case MotionProfile::Kind::spring: return QStringLiteral("spring");
    case MotionProfile::Kind::refresh: return QStringLiteral("refresh");
    case MotionProfile::Kind::genie: return QStringLiteral("genie");
    }
    return QStringLiteral("spring");
}

std::optional<MotionProfile::Kind> parseMotionProfileKind(const QString& raw) {
    for (auto k : {MotionProfile::Kind::spring, MotionProfile::Kind::refresh, MotionProfile::Kind::genie})
        if (rawValue(k) == raw) return k;
    return std::nullopt;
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
