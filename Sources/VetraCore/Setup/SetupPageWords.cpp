#include "VetraCore/Setup/SetupPageWords.h"

#include "VetraCore/Music/MusicRules.h"
#include "VetraCore/Shortcuts/Shortcuts.h"

#include <cmath>

namespace vetra::SetupPageWords {

namespace {

QString ago(double at, double now) { return ClaudeUsage::agoWords(at, now); }

template <class E, std::size_t N>
QList<Option> optionsOf(const std::array<E, N>& cases, const std::function<QString(E)>& label) {
    QList<Option> out;
    for (E e : cases) out.append({rawValue(e), label(e)});
    return out;
}

} // namespace

// ---- usage cards ----

QList<Option> planOptions(const std::optional<ClaudeUsage::Report>& latest) {
    QString automatic = QStringLiteral("Automatic");
    if (latest && latest->planDetected)
        automatic += QStringLiteral(" (") + ClaudeUsage::label(latest->plan) + QLatin1Char(')');
    QList<Option> out{{QStringLiteral("auto"), automatic}};
    for (ClaudeUsage::Plan plan : {ClaudeUsage::Plan::pro, ClaudeUsage::Plan::max5, ClaudeUsage::Plan::max20})
        out.append({ClaudeUsage::rawValue(plan), ClaudeUsage::label(plan)});
    return out;
}

QString exactNote(bool on, std::optional<double> at, const std::optional<QString>& problem, double now) {
    if (on && at && !problem)
        return QStringLiteral("Claude\u2019s own numbers, asked at most every 5 minutes while you work. Last read ") +
               ago(*at, now) + QLatin1Char('.');
    return QStringLiteral("Reads the numbers /usage shows from Anthropic, with Claude Code\u2019s own sign-in on this "
                          "computer. Pindle never shows it or keeps a copy.");
}

QString codexReadingNote(const std::optional<CodexUsage::Snapshot>& snapshot, bool installed, double now) {
    if (!snapshot)
        return installed ? QStringLiteral("None yet. Nothing on this computer has said where your Codex limits are.")
                         : QStringLiteral("Codex is not on this computer.");
    QStringList parts;
    const auto part = [now, &parts](const char* name, const std::optional<CodexUsage::Window>& w) {
        if (!w) return;
        double shown = std::min(w->percent, 100.0);
        if ((w->resetsAt && *w->resetsAt <= now) || shown < 0) shown = 0;
        parts << QString::fromLatin1(name) + QString::number(qint64(std::round(shown))) + QLatin1Char('%');
    };
    part("5 hours ", snapshot->fiveHour);
    part("week ", snapshot->week);
    return parts.join(QStringLiteral(", ")) + QStringLiteral(". ") + CodexUsage::sourceWords(*snapshot, now) +
           QLatin1Char('.');
}

QString codexLiveNote(bool on, std::optional<double> at, const std::optional<QString>& problem, double now) {
    if (on && at && !problem)
        return QStringLiteral("Codex\u2019s own numbers, asked at most every 5 minutes while you use it. Last asked ") +
               ago(*at, now) + QLatin1Char('.');
    return QStringLiteral("Pindle runs Codex on this computer and asks it for your limits, the same numbers the Codex "
                          "app shows. Codex asks OpenAI with its own sign-in; Pindle never reads or keeps it. At most "
                          "every 5 minutes, only while you use Codex.");
}

// ---- the notch page ----

QString styleNote(NotchStyle style) {
    if (style == NotchStyle::minimal)
        return QStringLiteral("Nothing at the top while it\u2019s idle; point at it and it opens. Music, timers and "
                              "agents show the moment they\u2019re live.");
    return QStringLiteral("Pindle sits either side of the pill all the time, with music, timers and agents beside him.");
}

QString widthNote(PillWidth width) {
    switch (width) {
    case PillWidth::compact:
        return QStringLiteral("Just wide enough for one thing each side. A second live thing waits in a small bubble "
                              "beside it.");
    case PillWidth::standard:
        return QStringLiteral("A little wider. What matters most shows first, and a second live thing sits in a small "
                              "bubble beside it.");
    case PillWidth::wide:
        return QStringLiteral("The pill grows to show music, timers and agents all at once.");
    }
    return {};
}

QString agentsNote(bool mascot) {
    return mascot ? QStringLiteral("The agents\u2019 faces take this wing, and the time when no agent is there. Pindle "
                                   "takes the other.")
                  : QStringLiteral("The agents\u2019 marks take this wing, and the time when no agent is there.");
}

QString barsSitNote(const PillPlacement& placement, bool mascot) {
    if (placement.bars == placement.faces)
        return QStringLiteral("At the wing\u2019s outer end with the agents inside them, or beside the middle.");
    return mascot ? QStringLiteral("At the wing\u2019s outer end with Pindle inside them, or beside the middle.")
                  : QStringLiteral("At the wing\u2019s outer end, or beside the middle.");
}

QString sharingNote(const QString& meetingAccelerator) {
    const QString key = meetingAccelerator.isEmpty() ? QStringLiteral("its shortcut in Shortcuts")
                                                     : Shortcuts::displayAccelerator(meetingAccelerator);
    return QStringLiteral("Linux does not tell apps when the screen is shared, so this waits for a desktop that does. "
                          "Meeting mode hides the pill and its peeks by hand, from the menu or ") +
           key + QLatin1Char('.');
}

QString musicNote(bool mascot) {
    return mascot ? QStringLiteral("The bars and the dance run only while music plays and the pill shows. Paused, all "
                                   "of it stops.")
                  : QStringLiteral("The bars run only while music plays and the pill shows. Paused, they stop.");
}

QString sourcesNote(bool mascot) {
    return mascot ? QStringLiteral("Switched off, it never shows on the pill: no bars, no peek, no bubble, and Pindle "
                                   "doesn\u2019t dance to it.")
                  : QStringLiteral("Switched off, it never shows on the pill: no bars, no peek, no bubble.");
}

QString youtubeNote(const QString& name, const QString& detail, std::optional<bool> soundServer) {
    const QString note = QStringLiteral("Nothing to set up: ") + name + QStringLiteral(". ") + detail;
    return soundServer == false ? note + QLatin1Char(' ') + MusicWords::silent() : note;
}

QString callPillNote(CallPill pill) {
    switch (pill) {
    case CallPill::time:
        return QStringLiteral("The call\u2019s icon, a dot while your mic is on, and how long it\u2019s been.");
    case CallPill::clock:
        return QStringLiteral("The call\u2019s icon and mic dot, and the time of day in its usual place.");
    case CallPill::icon:
        return QStringLiteral("Just the call\u2019s icon and mic dot; the rest of the pill stays clear.");
    }
    return {};
}

// ---- the motion card ----

QList<MotionRow> motionRows(const MotionSettings& m) {
    using M = MotionSettings;
    QList<MotionRow> rows;
    rows.append({QStringLiteral("bounce"), QStringLiteral("Bounce"),
                 QStringLiteral("How far it springs past its size as it opens. Island is the Dynamic Island\u2019s "
                                "bounce."),
                 QStringLiteral("arrow.up.and.down"),
                 optionsOf<M::Bounce>(allBounces, [](M::Bounce v) {
                     switch (v) {
                     case M::Bounce::none: return QStringLiteral("None");
                     case M::Bounce::subtle: return QStringLiteral("Subtle");
                     case M::Bounce::island: return QStringLiteral("Island");
                     case M::Bounce::playful: return QStringLiteral("Playful");
                     }
                     return QString();
                 })});
    rows.append({QStringLiteral("speed"), QStringLiteral("Speed"), QStringLiteral("How quickly it opens and closes."),
                 QStringLiteral("speedometer"), optionsOf<M::Speed>(allSpeeds, [](M::Speed v) {
                     switch (v) {
                     case M::Speed::relaxed: return QStringLiteral("Relaxed");
                     case M::Speed::standard: return QStringLiteral("Default");
                     case M::Speed::snappy: return QStringLiteral("Snappy");
                     }
                     return QString();
                 })});
    rows.append({QStringLiteral("blur"), QStringLiteral("Blur between moves"),
                 QStringLiteral("What leaves blurs out as what arrives blurs in. Off costs nothing at all."),
                 QStringLiteral("drop"), optionsOf<M::Blur>(allBlurs, [](M::Blur v) {
                     switch (v) {
                     case M::Blur::off: return QStringLiteral("Off");
                     case M::Blur::soft: return QStringLiteral("Soft");
                     case M::Blur::standard: return QStringLiteral("Default");
                     case M::Blur::strong: return QStringLiteral("Strong");
                     }
                     return QString();
                 })});
    rows.append({QStringLiteral("openWith"), QStringLiteral("Open with"),
                 QStringLiteral("Point at the pill to open it, or click it."), QStringLiteral("cursorarrow"),
                 optionsOf<M::OpenWith>(allOpenWiths, [](M::OpenWith v) {
                     return v == M::OpenWith::hover ? QStringLiteral("Hover") : QStringLiteral("Click");
                 })});
    if (m.openWith == M::OpenWith::hover)
        rows.append({QStringLiteral("hoverOpen"), QStringLiteral("Opens after"),
                     QStringLiteral("How long the pointer rests on the pill first. A moment helps on the way to the "
                                    "bubble."),
                     QStringLiteral("timer"), optionsOf<M::HoverOpen>(allHoverOpens, [](M::HoverOpen v) {
                         switch (v) {
                         case M::HoverOpen::instant: return QStringLiteral("At once");
                         case M::HoverOpen::tenth: return QStringLiteral("0.1 s");
                         case M::HoverOpen::fifth: return QStringLiteral("0.2 s");
                         case M::HoverOpen::longer: return QStringLiteral("0.35 s");
                         }
                         return QString();
                     })});
    rows.append({QStringLiteral("closeAfter"), QStringLiteral("Closes after"),
                 QStringLiteral("How long after the pointer leaves the open panel it closes."), QStringLiteral("timer"),
                 optionsOf<M::CloseAfter>(allCloseAfters, [](M::CloseAfter v) {
                     switch (v) {
                     case M::CloseAfter::quick: return QStringLiteral("0.2 s");
                     case M::CloseAfter::standard: return QStringLiteral("0.4 s");
                     case M::CloseAfter::slow: return QStringLiteral("0.7 s");
                     case M::CloseAfter::slowest: return QStringLiteral("1 s");
                     }
                     return QString();
                 })});
    rows.append({QStringLiteral("peekLength"), QStringLiteral("Peeks stay"),
                 QStringLiteral("How long a notice stays on the pill before it folds away."), QStringLiteral("text.bubble"),
                 optionsOf<M::PeekLength>(allPeekLengths, [](M::PeekLength v) {
                     switch (v) {
                     case M::PeekLength::short_: return QStringLiteral("Short");
                     case M::PeekLength::standard: return QStringLiteral("Default");
                     case M::PeekLength::long_: return QStringLiteral("Long");
                     }
                     return QString();
                 })});
    rows.append({QStringLiteral("peeks"), QStringLiteral("Peeks"),
                 QStringLiteral("Only asks: just an agent waiting on you drops down. Everything else waits in the panel."),
                 QStringLiteral("bell"), optionsOf<M::Peeks>(allPeeks, [](M::Peeks v) {
                     return v == M::Peeks::all ? QStringLiteral("All") : QStringLiteral("Only asks");
                 })});
    rows.append({QStringLiteral("reduceMotion"), QStringLiteral("Reduce motion"),
                 QStringLiteral("Follows your desktop unless set here. On, the pill fades instead of springing."),
                 QStringLiteral("accessibility"), optionsOf<M::ReduceMotion>(allReduceMotions, [](M::ReduceMotion v) {
                     switch (v) {
                     case M::ReduceMotion::system: return QStringLiteral("System");
                     case M::ReduceMotion::on: return QStringLiteral("On");
                     case M::ReduceMotion::off: return QStringLiteral("Off");
                     }
                     return QString();
                 })});
    return rows;
}

MotionSettings withMotion(MotionSettings motion, const QString& field, const QString& raw) {
    QMap<QString, QString> record = motion.record();
    if (!record.contains(field)) return motion;
    const MotionSettings before = motion;
    record.insert(field, raw);
    const MotionSettings after = MotionSettings::fromRecord(record);
    // A raw value the field does not know reads as its default there: keep the field as it was.
    return after.record().value(field) == raw ? after : before;
}

// ---- the time-check row ----

HoursSpan hoursOf(const QString& activeHours) {
    const QStringList parts = activeHours.split(u'-', Qt::SkipEmptyParts);
    return {parts.isEmpty() ? QStringLiteral("09:00") : parts.first(),
            parts.isEmpty() ? QStringLiteral("22:00") : parts.last()};
}

QStringList wholeHours() {
    QStringList out;
    for (int h = 0; h < 24; ++h) out << QStringLiteral("%1:00").arg(h, 2, 10, QLatin1Char('0'));
    return out;
}

// ---- the wellbeing page ----

QList<Option> minuteOptions(const QList<int>& minutes) {
    QList<Option> out;
    for (int m : minutes) out.append({QString::number(m), QString::number(m) + QLatin1Char('m')});
    return out;
}

QString goalText(int goal) { return QString::number(goal) + QStringLiteral(" glasses"); }

// ---- the desktops card ----

QList<DesktopDisplay> desktopRows(const DesktopChoice& choice, const QList<Desktops::Display>& displays,
                                  const std::optional<QString>& notchDisplay,
                                  const std::function<QString(const QString& display)>& name) {
    QList<DesktopDisplay> out;
    for (const Desktops::Display& d : displays) {
        DesktopDisplay block;
        if (displays.size() >= 2)
            block.heading = (name ? name(d.display) : d.display) +
                            (notchDisplay && *notchDisplay == d.display ? QStringLiteral(" \u00b7 the pill is here")
                                                                        : QString());
        const QList<Desktops::Space> desktops = d.desktops();
        const QSet<int> chosen = choice.chosen(d);
        for (const Desktops::Space& space : d.spaces) {
            DesktopRow row;
            row.uuid = space.uuid;
            row.title = d.label(space);
            const QString now = d.current && *d.current == space.uuid ? QStringLiteral("You\u2019re on it now.") : QString();
            int index = -1;
            for (int i = 0; i < desktops.size(); ++i)
                if (desktops[i].uuid == space.uuid) index = i;
            if (!space.isDesktop() || index < 0) {
                row.note = now.isEmpty() ? QStringLiteral("Full screen") : QStringLiteral("Full screen. ") + now;
            } else {
                row.switchable = true;
                row.index = index;
                row.note = now;
                row.on = chosen.contains(index);
                row.locked = chosen.size() == 1 && chosen.contains(index);
            }
            block.rows.append(row);
        }
        out.append(block);
    }
    return out;
}

QString desktopsNote(DesktopChoice::Mode mode, bool overFullscreen) {
    if (mode == DesktopChoice::Mode::all) return {};
    return overFullscreen ? QStringLiteral("A full-screen app isn\u2019t a desktop: over it Pindle follows Hide over "
                                           "full-screen apps, above, and the pill tucks up out of sight.")
                          : QStringLiteral("A full-screen app isn\u2019t a desktop: over it Pindle stays, as Hide over "
                                           "full-screen apps is off.");
}

// ---- the shortcut recorder ----

QString heldElsewhere(const QString& accelerator) {
    return QStringLiteral("Another program already holds ") + Shortcuts::displayAccelerator(accelerator) +
           QStringLiteral(". Pick other keys.");
}

Press recordPress(ShortcutId id, const std::optional<QString>& accelerator, bool anyModifier, bool escape, bool erase,
                  const ShortcutConfig& config, const std::function<bool(const QString&)>& grabbable) {
    const ShortcutSpec& spec = Shortcuts::specOf(id);
    if (!anyModifier) {
        if (escape && !spec.whileOpen) return {Press::Kind::cancel, {}};
        if (erase) return {Press::Kind::clear, {}};
    }
    if (!accelerator) return {Press::Kind::swallow, {}};
    if (const auto problem = Shortcuts::acceleratorProblem(*accelerator, spec.whileOpen))
        return {Press::Kind::refuse, *problem};
    const QString normal = Shortcuts::normalizeAccelerator(*accelerator).value_or(*accelerator);
    if (const auto kept = Shortcuts::desktopBinding(normal)) return {Press::Kind::refuse, *kept};
    if (const auto other = Shortcuts::holder(normal, id, config))
        return {Press::Kind::refuse, Shortcuts::displayAccelerator(normal) + QStringLiteral(" is already ") +
                                         Shortcuts::specOf(*other).label + QStringLiteral(". Pick other keys.")};
    // A key taken only while the panel is open is never grabbed from other programs.
    if (!spec.whileOpen && grabbable && !grabbable(normal)) return {Press::Kind::refuse, heldElsewhere(normal)};
    return {Press::Kind::save, normal};
}

// ---- the workspace page ----

std::optional<QString> droppedTile(const QStringList& dropped, const QString& target, const QStringList& known) {
    if (dropped.isEmpty()) return std::nullopt;
    const QString& first = dropped.first();
    if (first == target || !known.contains(first)) return std::nullopt;
    return first;
}

// ---- the report page ----

std::optional<QString> degradedNote(const QStringList& degraded) {
    if (degraded.isEmpty()) return std::nullopt;
    return QStringLiteral("Could not read: ") + degraded.join(QStringLiteral(", ")) +
           QStringLiteral(". The rest still stands.");
}

} // namespace vetra::SetupPageWords
