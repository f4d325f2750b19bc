#include "VetraCore/Voice/VoiceWords.h"

#include "VetraCore/Assistant/Assistant.h"
#include "VetraCore/Assistant/ToolCatalog.h"
#include "VetraCore/Support/JSRegex.h"
#include "VetraCore/Support/Text.h"

namespace vetra {

QString VoiceWords::localeUnsupported(const QString& locale) {
    return QStringLiteral("the locale ") + locale + QStringLiteral(" is not supported");
}

QString VoiceWords::micMissing(std::optional<bool> soundServer) { return soundServer == false ? noSoundServer : micOff; }

QString VoiceWords::micFailed(const QString& detail) { return QStringLiteral("the microphone did not start: ") + detail; }

QString VoiceWords::holdHint(const std::optional<QString>& talkKey) {
    if (talkKey && !talkKey->isEmpty()) return QStringLiteral("Speak, then press ") + *talkKey + QStringLiteral(" again");
    return QStringLiteral("Speak, then let go");
}

QString VoiceWords::doneSub(const AssistantReply& reply) {
    if (reply.error == QStringLiteral("no key")) return QStringLiteral("Add an Anthropic key in Setup");
    return reply.ok ? QStringLiteral("Done") : QStringLiteral("Hmm");
}

std::pair<QString, QString> VoiceWords::step(const QString& tool, const JSONObject& args,
                                             const std::optional<QString>& label) {
    QString detail;
    for (const char* key : {"prompt", "query", "title", "name", "card"}) {
        const auto value = lookupMember(args, QString::fromLatin1(key));
        const auto text = value ? value->string() : std::nullopt;
        if (text && !text->isEmpty()) {
            detail = Text::graphemePrefix(*text, 48);
            break;
        }
    }
    QString word;
    if (label) {
        word = *label;
    } else if (const auto it = ToolCatalog::builtInWords().constFind(tool); it != ToolCatalog::builtInWords().cend()) {
        word = *it;
    } else {
        word = QString(tool).replace(u'_', u' ');
    }
    return {word, detail};
}

int VoicePick::score(const Voice& voice, const QString& hint) {
    static const JSRe preferred(QStringLiteral("Rishi|Veena|Neel|Isha|Kanya|Sangeeta|Samantha|Karen|Moira|Tessa"),
                                QStringLiteral("i"));
    const QString lang = voice.lang.toLower().replace(u'_', u'-');
    const QString lowerHint = hint.toLower();
    int points = 0;
    if (!lowerHint.isEmpty() && (lang.contains(lowerHint) || voice.name.toLower().contains(lowerHint))) points += 100;
    if (preferred.test(voice.name)) points += 50;
    if (lang.startsWith(QLatin1String("en-in"))) points += 40;
    if (lang.startsWith(QLatin1String("en-gb"))) points += 20;
    if (lang.startsWith(QLatin1String("en"))) points += 10;
    if (voice.local) points += 4;
    return points;
}

std::optional<VoicePick::Voice> VoicePick::pick(const QList<Voice>& voices, const QString& hint) {
    std::optional<Voice> best;
    int bestScore = 0;
    for (const Voice& voice : voices) {
        const int s = score(voice, hint);
        if (!best || s > bestScore) {
            best = voice;
            bestScore = s;
        }
    }
    return best;
}

} // namespace vetra
