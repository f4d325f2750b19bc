#include "VetraCore/Sync/BuildStamp.h"

#include "VetraCore/Support/Clock.h"
#include "VetraCore/Support/EnumQText.h"
#include "VetraCore/Support/JSRegex.h"

#include <cmath>
#include <memory>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace vetra {

namespace {
constexpr EnumRow<BuildStamp::Channel> kChannels[] = {{BuildStamp::Channel::devServer, "dev server"},
                                                     {BuildStamp::Channel::localBuild, "local build"},
                                                     {BuildStamp::Channel::packaged, "packaged"}};
} // namespace

QString rawValue(BuildStamp::Channel channel) { return rawText(kChannels, channel); }

std::optional<BuildStamp::Channel> parseBuildStampChannel(const QString& raw) { return parseText(kChannels, raw); }

JSONValue JSONCodec<BuildStamp>::encode(const BuildStamp& s) {
    return JSONObjectBuilder()
        .set("version", s.version)
        .set("commit", s.commit)
        .set("builtAt", s.builtAt)
        .set("channel", s.channel)
        .build();
}

std::optional<BuildStamp> JSONCodec<BuildStamp>::decode(const JSONValue& v) {
    JSONFields in(v);
    BuildStamp s;
    in.required("version", s.version);
    in.required("commit", s.commit);
    in.required("builtAt", s.builtAt);
    in.required("channel", s.channel);
    return in.finish(s);
}

namespace {

QString fromIcu(const icu::UnicodeString& s) { return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length()); }
icu::UnicodeString toIcu(const QString& s) { return icu::UnicodeString(reinterpret_cast<const char16_t*>(s.utf16()), int32_t(s.size())); }

// The locale's own pattern for a skeleton, with every lone hour letter doubled.
QString part(const char16_t* skeleton, double ms, const icu::Locale& locale, const icu::TimeZone& zone) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status) || !generator) return {};
    const icu::UnicodeString best = generator->getBestPattern(icu::UnicodeString(skeleton), status);
    if (U_FAILURE(status)) return {};
    static const JSRe loneHour(QStringLiteral("(?<![hHkK])([hHkK])(?![hHkK])"));
    const QString pattern = loneHour.replaceAll(fromIcu(best), [](const JSRe::Match& m) { return *m[1] + *m[1]; });
    icu::SimpleDateFormat format(toIcu(pattern), locale, status);
    if (U_FAILURE(status)) return {};
    format.setTimeZone(zone);
    icu::UnicodeString out;
    format.format(ms, out);
    return fromIcu(out).replace(QChar(0x202F), QLatin1Char(' '));
}

} // namespace

QString BuildStamp::stampLine(const BuildStamp& stamp, const QString& locale, const QByteArray& timeZone) {
    QString when = QStringLiteral("unknown time");
    if (const auto t = Clock::parseISO(stamp.builtAt)) {
        const icu::Locale loc(locale.toUtf8().constData());
        std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone.constData())));
        when = part(u"dMMM", *t, loc, *zone) + QStringLiteral(", ") + part(u"jjmm", *t, loc, *zone);
    }
    const QString dot = QStringLiteral(" · ");
    return stamp.version + dot + stamp.commit + dot + rawValue(stamp.channel) + dot + when;
}

QString BuildStamp::stampAge(const BuildStamp& stamp, double now) {
    const auto t = Clock::parseISO(stamp.builtAt);
    if (!t) return {};
    const double m = std::round((now - *t) / 60000.0);
    if (m < 1) return QStringLiteral("built just now");
    if (m < 60) return QStringLiteral("built ") + QString::number(qint64(m)) + QStringLiteral(" min ago");
    const double h = std::round(m / 60.0);
    if (h < 48) return QStringLiteral("built ") + QString::number(qint64(h)) + QStringLiteral("h ago");
    return QStringLiteral("built ") + QString::number(qint64(std::round(h / 24.0))) + QStringLiteral(" days ago");
}

} // namespace vetra
