#include "VetraCore/Setup/SetupRules.h"

#include "VetraCore/Connections/Registry.h"

namespace vetra::Setup {

namespace {

const ConnectionView* viewFor(const State& state, const QString& id) {
    for (const auto& view : state.connections)
        if (view.id == id) return &view;
    return nullptr;
}

bool isSilent(const Facts& facts, SystemRowId row) { return facts.silent.contains(row); }

RowStatus microphoneStatus(const Facts& f) {
    const bool darwin = f.platform == QLatin1String("darwin");
    switch (f.mic) {
    case MicAccess::granted:
        // On Linux the fact is the sound server's: it has an input that is not a monitor.
        if (!darwin)
            return {RowState::connected,
                    QStringLiteral("A microphone is there. Linux asks no permission for it.")};
        return {RowState::connected, QStringLiteral("Allowed by the system.")};
    case MicAccess::denied:
        return {RowState::error,
                QStringLiteral("The system said no. Allow Pindle the microphone in the privacy settings.")};
    case MicAccess::restricted:
        return {RowState::error, QStringLiteral("Blocked by a device policy on this computer.")};
    case MicAccess::notDetermined:
        return {RowState::not_set_up, QStringLiteral("Not asked yet. The system asks once.")};
    case MicAccess::absent:
        return {RowState::unavailable, noMicrophone};
    case MicAccess::unknown:
        break;
    }
    if (darwin) return {RowState::checking, QStringLiteral("Checking.")};
    return {RowState::not_set_up,
            QStringLiteral("No microphone found. Plug one in, or check that the sound server is running.")};
}

RowStatus speechStatus(const Facts& f) {
    // Nothing to hear with: the recogniser's model does not matter then.
    if (f.mic == MicAccess::absent) return {RowState::unavailable, nothingToHear};
    if (!f.speech.binary || f.speech.binary->isEmpty()) {
        if (f.platform != QLatin1String("darwin"))
            return {RowState::not_set_up, QStringLiteral("No speech model is installed, so hold to talk has nothing to "
                                                         "listen with. Install pocketsphinx-en-us.")};
        return {RowState::not_set_up,
                QStringLiteral("The speech helper is missing from this copy of Pindle. Reinstall Pindle.")};
    }
    if (f.speech.test)
        return {f.speech.test->ok ? RowState::connected : RowState::error, f.speech.test->message};
    if (isSilent(f, SystemRowId::speech)) return {RowState::not_set_up, notAvailableYet};
    return {RowState::connected, QStringLiteral("The on-device recogniser through ") +
                                     shortPath(*f.speech.binary, f.home) +
                                     QStringLiteral(". Nothing is uploaded.")};
}

RowStatus desktopCalendarStatus(const Facts& f) {
    const RowStatus cal = permissionStatus(QStringLiteral("Calendar"), f.desktopCalendar.calendar);
    const RowStatus rem = permissionStatus(QStringLiteral("Reminders"), f.desktopCalendar.reminders);
    // Allowed is not read: the row says Connected only once a read answered.
    const bool unread = !f.desktopCalendar.calendar.read || !f.desktopCalendar.reminders.read;
    if (cal.state == RowState::connected && rem.state == RowState::connected && unread)
        return {RowState::ready, notReadYet};
    if (cal.state == RowState::connected && rem.state == RowState::connected)
        return {RowState::connected, QStringLiteral("Reminders and Calendar are both allowed.")};
    if (cal.state == RowState::checking || rem.state == RowState::checking)
        return {RowState::checking, QStringLiteral("Checking the system.")};
    // One of the two read is a working row, as the welcome and the report count it; the
    // detail says what the other one lacks.
    RowState state = RowState::not_set_up;
    if (cal.state == RowState::connected || rem.state == RowState::connected)
        state = RowState::connected;
    else if (cal.state == RowState::error || rem.state == RowState::error)
        state = RowState::error;
    return {state, cal.detail + QLatin1Char(' ') + rem.detail};
}

} // namespace

PermissionFact desktopSourceFact(const std::optional<DaySourceStatus>& source) {
    if (!source) return {PermissionState::unknown, {}};
    switch (source->state) {
    case DaySourceState::ok:
        return {PermissionState::ok, {}, source->read};
    case DaySourceState::denied:
        return {PermissionState::denied, source->detail};
    case DaySourceState::off:
        return {PermissionState::off, source->detail};
    case DaySourceState::error:
        return {PermissionState::error, source->detail};
    case DaySourceState::unavailable:
        break;
    }
    return {PermissionState::unavailable, source->detail};
}

std::optional<PermissionGrant> grantOf(const PermissionFact& fact) {
    switch (fact.state) {
    case PermissionState::ok:
        return PermissionGrant::granted;
    case PermissionState::denied:
        return fact.detail == QLatin1String("Not asked yet.") ? PermissionGrant::notAsked : PermissionGrant::denied;
    case PermissionState::off:
        return PermissionGrant::notAsked;
    case PermissionState::error:
    case PermissionState::unavailable:
        return PermissionGrant::unavailable;
    case PermissionState::unknown:
        break;
    }
    return std::nullopt;
}

RowStatus permissionStatus(const QString& name, const PermissionFact& fact) {
    static const QString notAsked = QStringLiteral("Not asked yet.");
    switch (fact.state) {
    case PermissionState::ok:
        return {RowState::connected, name + QStringLiteral(" allowed.")};
    case PermissionState::unavailable:
        return {RowState::not_set_up, name + QStringLiteral(" is not available on this computer.")};
    case PermissionState::unknown:
        return {RowState::checking, QStringLiteral("Checking ") + name + QLatin1Char('.')};
    case PermissionState::off:
        return {RowState::not_set_up, name + QStringLiteral(": not asked yet.")};
    case PermissionState::denied:
    case PermissionState::error:
        if (fact.detail == notAsked) return {RowState::not_set_up, name + QStringLiteral(": not asked yet.")};
        return {RowState::error, name + QStringLiteral(": ") + fact.detail};
    }
    return {RowState::checking, QStringLiteral("Checking ") + name + QLatin1Char('.')};
}

RowStatus alexaStatus(const State& state) {
    const ConnectionView* hub = viewFor(state, QStringLiteral("home_assistant"));
    if (!hub) return {RowState::checking, QStringLiteral("Checking.")};
    if (hub->state != QLatin1String("connected"))
        return {RowState::not_set_up,
                QStringLiteral(
                    "Connect Home Assistant first. Amazon has no public API, so Alexa comes through it.")};
    if (!state.facts || !state.facts->alexa) {
        if (state.facts && isSilent(*state.facts, SystemRowId::alexa))
            return {RowState::not_set_up, notAvailableYet};
        return {RowState::checking, QStringLiteral("Asking Home Assistant.")};
    }
    const AlexaFact& a = *state.facts->alexa;
    switch (a.state) {
    case AlexaState::noHub:
        return {RowState::not_set_up, a.message};
    case AlexaState::hubOffline:
        return {RowState::error, a.message};
    case AlexaState::notFound:
        return {RowState::not_set_up,
                QStringLiteral("Home Assistant has no Alexa integration yet. Add Alexa Devices there.")};
    case AlexaState::ready:
        return {RowState::connected, a.message};
    }
    return {RowState::checking, QStringLiteral("Asking Home Assistant.")};
}

RowStatus rowStatus(RowId row, const State& state) {
    if (row == RowId::alexa) return alexaStatus(state);
    const auto system = systemRow(row);
    if (!system) {
        const ConnectionView* view = viewFor(state, rawValue(row));
        if (!view) return {RowState::checking, QStringLiteral("Checking.")};
        // The hub reports only the four connection states; anything else is still being checked.
        const auto parsed = parseRowState(view->state);
        return {parsed && *parsed != RowState::checking ? *parsed : RowState::checking, view->detail};
    }
    if (!state.facts) return {RowState::checking, QStringLiteral("Checking this computer.")};
    switch (*system) {
    case SystemRowId::microphone:
        return microphoneStatus(*state.facts);
    case SystemRowId::speech:
        return speechStatus(*state.facts);
    case SystemRowId::desktopCalendar:
        return desktopCalendarStatus(*state.facts);
    case SystemRowId::alexa:
        break;
    }
    return alexaStatus(state);
}

QString rowName(RowId row, const State& state) {
    if (const auto system = systemRow(row)) return rowName(*system);
    const ConnectionView* view = viewFor(state, rawValue(row));
    if (view) return view->name;
    // Before the connections are read (the window's first opening) the catalogue names the
    // row; a raw id is for rows it does not know.
    if (const ConnectionDef* def = Registry::find(rawValue(row))) return def->name;
    return rawValue(row);
}

bool isWorking(const RowStatus& status) {
    return status.state == RowState::connected || status.state == RowState::ready;
}

std::optional<GroupId> groupOf(const QString& rowText) {
    const auto row = parseRowId(rowText);
    if (!row) return std::nullopt;
    for (const auto& group : groups())
        if (group.rows.contains(*row)) return group.id;
    return std::nullopt;
}

Count groupCount(const GroupDef& group, const State& state) {
    Count count;
    for (RowId row : group.rows) {
        if (isWorking(rowStatus(row, state))) ++count.working;
        ++count.total;
    }
    return count;
}

Count overallCount(const State& state) {
    Count sum;
    for (const auto& group : groups()) {
        const Count c = groupCount(group, state);
        sum.working += c.working;
        sum.total += c.total;
    }
    return sum;
}

QString shortPath(const QString& path, const QString& home) {
    if (path.isEmpty()) return {};
    if (home.isEmpty()) return path;
    // A home given with a trailing slash still marks the boundary at its last folder.
    QString base = home;
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (path == base) return QStringLiteral("~");
    if (base == QLatin1String("/")) return path;
    if (path.startsWith(base + QLatin1Char('/'))) return QLatin1Char('~') + path.mid(base.size());
    return path;
}

Focus parseFocus(const std::optional<QString>& text) {
    const QString t = text.value_or(QString()).trimmed();
    if (t.isEmpty()) return {};
    if (t == QLatin1String("data")) return {FocusGroup::data, std::nullopt};
    if (t == QLatin1String("truth")) return {FocusGroup::truth, std::nullopt};
    if (const auto g = parseGroupId(t)) return {focusOf(*g), std::nullopt};
    if (const auto g = groupOf(t)) return {focusOf(*g), parseRowId(t)};
    return {};
}

} // namespace vetra::Setup
