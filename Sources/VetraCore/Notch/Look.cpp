#include "VetraCore/Notch/Look.h"

#include "VetraCore/Support/EnumQText.h"

namespace vetra {

MascotMode MascotLook::parse(const std::optional<QString>& raw) {
    return raw && *raw == QLatin1String("professional") ? MascotMode::professional : MascotMode::vetra;
}

QString MascotLook::label(MascotMode mode) {
    return mode == MascotMode::professional ? QStringLiteral("Professional") : QStringLiteral("Pindle");
}

bool MascotLook::showsMascot(MascotMode mode) { return mode == MascotMode::vetra; }

NotchStyle MascotLook::notchStyle(MascotMode mode, NotchStyle style) {
    return mode == MascotMode::professional ? NotchStyle::minimal : style;
}

double MascotLook::hoverOpenWait(MascotMode mode, double wait, bool onBareStrip) {
    if (mode == MascotMode::professional && onBareStrip && wait <= stripDwell) return stripDwell;
    return wait;
}

namespace {
constexpr EnumRow<PlainStatus> kPlainStatuses[] = {{PlainStatus::working, "working"},
                                                   {PlainStatus::needsYou, "needsYou"},
                                                   {PlainStatus::done, "done"},
                                                   {PlainStatus::quiet, "quiet"}};
} // namespace

QString rawValue(PlainStatus status) { return rawText(kPlainStatuses, status); }

PlainStatus plainStatus(LiveActivity activity, std::optional<WaitReason> waitingFor) {
    switch (activity) {
    case LiveActivity::idle:
    case LiveActivity::asleep: return PlainStatus::quiet;
    case LiveActivity::thinking:
    case LiveActivity::tool: return PlainStatus::working;
    case LiveActivity::waiting: return waitingFor == WaitReason::reply ? PlainStatus::done : PlainStatus::needsYou;
    case LiveActivity::finished: return PlainStatus::done;
    }
    return PlainStatus::quiet;
}

QList<std::pair<WorkLoop::Part, Loop>> WorkLoop::tracks(double size) {
    using K = Part::Kind;
    QList<std::pair<Part, Loop>> out;
    out.append({{K::figure, 0}, Loop(QStringLiteral("transform.scale.y"), {1, 1.014, 1}, {0, 0.5, 1}, 2.6, true)});
    out.append({{K::figure, 0}, Loop(QStringLiteral("transform.scale.x"), {1, 0.9951, 1}, {0, 0.5, 1}, 2.6, true)});
    out.append({{K::tilt, 0},
                Loop(QStringLiteral("transform.rotation.z"), {0, 0.014, 0.014, 0.006, 0.006, 0},
                     {0, 0.16, 0.44, 0.6, 0.88, 1}, 6.4, true)});
    out.append({{K::glow, 0},
                Loop(QStringLiteral("opacity"), {0, 0.1, 0.03, 0.12, 0.04, 0.09, 0}, {0, 0.12, 0.3, 0.47, 0.66, 0.8, 1},
                     period, false)});
    out.append({{K::lines, 0}, Loop(QStringLiteral("opacity"), {1, 1, 0, 0, 1}, {0, 0.88, 0.95, 0.98, 1}, period, false)});
    QList<double> times{0}, values{0};
    const double d = -0.005 * size;
    for (std::size_t i = 0; i < 4; ++i) {
        for (double f : {0.25, 0.75}) {
            const double m = lineStarts[i] + f * lineSpans[i];
            times << m - 0.02 << m << m + 0.02;
            values << 0 << d << 0;
        }
    }
    times << 1;
    values << 0;
    out.append({{K::lift, 0}, Loop(QStringLiteral("transform.translation.y"), values, times, period, false)});
    for (int i = 0; i < 4; ++i) {
        const double start = lineStarts[std::size_t(i)], span = lineSpans[std::size_t(i)];
        out.append({{K::line, i},
                    Loop(QStringLiteral("strokeEnd"), {0, 0, 1, 1, 0, 0}, {0, start, start + span, 0.95, 0.97, 1},
                         period, false)});
    }
    return out;
}

} // namespace vetra
