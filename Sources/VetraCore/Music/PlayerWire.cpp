#include "VetraCore/Music/PlayerWire.h"

#include "VetraCore/Music/YouTube.h"
#include "VetraCore/Support/JSONValue.h"
#include "VetraCore/Support/EnumQText.h"

#include <cmath>
#include <limits>

namespace vetra {

namespace {

constexpr EnumRow<PlayerEvent::Kind> kEventTypes[] = {
    {PlayerEvent::Kind::ready, "ready"},     {PlayerEvent::Kind::state, "state"},
    {PlayerEvent::Kind::error, "error"},     {PlayerEvent::Kind::duration, "dur"},
    {PlayerEvent::Kind::offline, "offline"}, {PlayerEvent::Kind::gone, "gone"},
    {PlayerEvent::Kind::frame, "frame"},
};

constexpr EnumRow<PlayerCommand::Kind> kCommands[] = {
    {PlayerCommand::Kind::load, "load"},           {PlayerCommand::Kind::cue, "cue"},
    {PlayerCommand::Kind::play, "play"},           {PlayerCommand::Kind::pause, "pause"},
    {PlayerCommand::Kind::seek, "seek"},           {PlayerCommand::Kind::volume, "volume"},
    {PlayerCommand::Kind::showVideo, "showVideo"}, {PlayerCommand::Kind::hideVideo, "hideVideo"},
    {PlayerCommand::Kind::quit, "quit"},
};

std::optional<double> finiteMember(const JSONObject& o, const char* key) {
    const auto it = o.constFind(QLatin1String(key));
    if (it == o.constEnd()) return std::nullopt;
    const auto n = it->number();
    if (!n || !std::isfinite(*n)) return std::nullopt;
    return *n;
}

// A whole number within [lo, hi], or none.
std::optional<double> wholeMember(const JSONObject& o, const char* key, double lo, double hi) {
    const auto n = finiteMember(o, key);
    if (!n || std::floor(*n) != *n || *n < lo || *n > hi) return std::nullopt;
    return *n;
}

// Seconds of a position or a length: finite and not negative, else 0.
double secondsMember(const JSONObject& o, const char* key) { return std::max(0.0, finiteMember(o, key).value_or(0)); }

// A text member cut to maxText characters, never inside a surrogate pair.
QString textMember(const JSONObject& o, const char* key) {
    const auto it = o.constFind(QLatin1String(key));
    if (it == o.constEnd()) return {};
    QString s = it->string().value_or(QString());
    if (s.size() > PlayerWire::maxText) {
        qsizetype cut = PlayerWire::maxText;
        if (s[cut - 1].isHighSurrogate()) --cut;
        s.truncate(cut);
    }
    return s;
}

std::optional<PlayerEvent> parseEvent(const QByteArray& utf8, bool fromPage) {
    if (utf8.size() > PlayerWire::maxMessage) return std::nullopt;
    const auto json = JSONValue::parse(utf8);
    if (!json) return std::nullopt;
    const JSONObject& o = json->members();
    const auto type = (*json)[QStringLiteral("type")];
    if (!type || !type->string()) return std::nullopt;
    const auto kind = parseText(kEventTypes, *type->string());
    if (!kind) return std::nullopt;
    if (fromPage && (*kind == PlayerEvent::Kind::gone || *kind == PlayerEvent::Kind::frame)) return std::nullopt;
    PlayerEvent e;
    e.kind = *kind;
    switch (*kind) {
    case PlayerEvent::Kind::state:
        e.report.state = int(wholeMember(o, "state", std::numeric_limits<int>::min(), std::numeric_limits<int>::max()).value_or(-1));
        e.report.pos = secondsMember(o, "pos");
        e.report.dur = secondsMember(o, "dur");
        e.report.title = textMember(o, "title");
        e.report.author = textMember(o, "author");
        break;
    case PlayerEvent::Kind::error:
        e.code = int(wholeMember(o, "code", std::numeric_limits<int>::min(), std::numeric_limits<int>::max()).value_or(0));
        break;
    case PlayerEvent::Kind::duration:
        e.seconds = secondsMember(o, "dur");
        break;
    case PlayerEvent::Kind::frame: {
        const auto w = wholeMember(o, "window", 1, double(std::numeric_limits<quint32>::max()));
        if (!w) return std::nullopt;
        e.window = quint32(*w);
        break;
    }
    case PlayerEvent::Kind::ready:
    case PlayerEvent::Kind::offline:
    case PlayerEvent::Kind::gone:
        break;
    }
    return e;
}

QByteArray written(const JSONObject& o) { return JSONValue(o).write().value_or(QByteArrayLiteral("{}")) + '\n'; }

// A number as the page's script reads it: finite, shortest form ("12.5", "0").
QString decimal(double v) { return QString::number(std::isfinite(v) ? v : 0, 'g', 15); }

} // namespace

namespace PlayerWire {

std::optional<PlayerEvent> fromPage(const QString& json) { return parseEvent(json.toUtf8(), true); }

std::optional<PlayerEvent> event(const QByteArray& line) { return parseEvent(line.trimmed(), false); }

QByteArray line(const PlayerEvent& e) {
    JSONObject o{{QStringLiteral("type"), rawText(kEventTypes, e.kind)}};
    switch (e.kind) {
    case PlayerEvent::Kind::state:
        o.insert(QStringLiteral("state"), e.report.state);
        o.insert(QStringLiteral("pos"), std::isfinite(e.report.pos) ? e.report.pos : 0.0);
        o.insert(QStringLiteral("dur"), std::isfinite(e.report.dur) ? e.report.dur : 0.0);
        o.insert(QStringLiteral("title"), e.report.title);
        o.insert(QStringLiteral("author"), e.report.author);
        break;
    case PlayerEvent::Kind::error:
        o.insert(QStringLiteral("code"), e.code);
        break;
    case PlayerEvent::Kind::duration:
        o.insert(QStringLiteral("dur"), std::isfinite(e.seconds) ? e.seconds : 0.0);
        break;
    case PlayerEvent::Kind::frame:
        o.insert(QStringLiteral("window"), double(e.window));
        break;
    case PlayerEvent::Kind::ready:
    case PlayerEvent::Kind::offline:
    case PlayerEvent::Kind::gone:
        break;
    }
    return written(o);
}

QByteArray line(const PlayerCommand& c) {
    JSONObject o{{QStringLiteral("do"), rawText(kCommands, c.kind)}};
    if (c.kind == PlayerCommand::Kind::load || c.kind == PlayerCommand::Kind::cue) o.insert(QStringLiteral("id"), c.id);
    if (c.kind == PlayerCommand::Kind::load || c.kind == PlayerCommand::Kind::seek || c.kind == PlayerCommand::Kind::volume)
        o.insert(QStringLiteral("n"), std::isfinite(c.number) ? c.number : 0.0);
    return written(o);
}

std::optional<PlayerCommand> command(const QByteArray& text) {
    if (text.size() > maxMessage) return std::nullopt;
    const auto json = JSONValue::parse(text.trimmed());
    if (!json) return std::nullopt;
    const auto name = (*json)[QStringLiteral("do")];
    if (!name || !name->string()) return std::nullopt;
    const auto kind = parseText(kCommands, *name->string());
    if (!kind) return std::nullopt;
    PlayerCommand c;
    c.kind = *kind;
    const JSONObject& o = json->members();
    const double n = finiteMember(o, "n").value_or(0);
    switch (*kind) {
    case PlayerCommand::Kind::load:
    case PlayerCommand::Kind::cue: {
        const auto id = (*json)[QStringLiteral("id")];
        if (!id || !id->string() || !YouTube::isVideoId(*id->string())) return std::nullopt;
        c.id = *id->string();
        if (*kind == PlayerCommand::Kind::load) c.number = std::max(0.0, n);
        break;
    }
    case PlayerCommand::Kind::seek:
        c.number = std::max(0.0, n);
        break;
    case PlayerCommand::Kind::volume:
        c.number = std::round(std::clamp(n, 0.0, 100.0));
        break;
    case PlayerCommand::Kind::play:
    case PlayerCommand::Kind::pause:
    case PlayerCommand::Kind::showVideo:
    case PlayerCommand::Kind::hideVideo:
    case PlayerCommand::Kind::quit:
        break;
    }
    return c;
}

QString script(const PlayerCommand& c) {
    // The id has passed as a video id, and is still written as a JSON string literal.
    const auto literal = [](const QString& id) { return QString::fromUtf8(JSONValue(id).write().value_or("\"\"")); };
    switch (c.kind) {
    case PlayerCommand::Kind::load:
        return QStringLiteral("vetra.load(") + literal(c.id) + QStringLiteral(", ") + decimal(c.number) + u')';
    case PlayerCommand::Kind::cue:
        return QStringLiteral("vetra.cue(") + literal(c.id) + u')';
    case PlayerCommand::Kind::play:
        return QStringLiteral("vetra.play()");
    case PlayerCommand::Kind::pause:
        return QStringLiteral("vetra.pause()");
    case PlayerCommand::Kind::seek:
        return QStringLiteral("vetra.seek(") + decimal(c.number) + u')';
    case PlayerCommand::Kind::volume:
        return QStringLiteral("vetra.volume(") + QString::number(int(std::clamp(c.number, 0.0, 100.0))) + u')';
    case PlayerCommand::Kind::showVideo:
    case PlayerCommand::Kind::hideVideo:
    case PlayerCommand::Kind::quit:
        return {};
    }
    return {};
}

QList<QByteArray> LineBuffer::take(const QByteArray& bytes) {
    pending_ += bytes;
    QList<QByteArray> lines;
    for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
        QByteArray line = pending_.left(end);
        pending_.remove(0, end + 1);
        if (skipping_) skipping_ = false;
        else lines.append(std::move(line));
    }
    if (pending_.size() > maxMessage) {
        pending_.clear();
        skipping_ = true;
    }
    return lines;
}

} // namespace PlayerWire

} // namespace vetra
