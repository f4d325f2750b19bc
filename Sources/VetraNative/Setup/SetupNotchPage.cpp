#include "VetraCore/Setup/SetupPageWords.h"
#include "VetraCore/Shortcuts/Shortcuts.h"
#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Notch/NotchLive.h"
#include "VetraNative/Setup/AudioAccess.h"
#include "VetraNative/Setup/Permissions.h"
#include "VetraNative/Setup/Services/SetupMusic.h"
#include "VetraNative/Setup/Services/SetupScheduler.h"
#include "VetraNative/Setup/Services/SetupServices.h"
#include "VetraNative/Setup/SetupControls.h"
#include "VetraNative/Setup/SetupHomeKit.h"
#include "VetraNative/Setup/SetupModel.h"
#include "VetraNative/Setup/SetupNotchPage.h"
#include "VetraNative/Setup/SetupPageViews.h"
#include "VetraNative/Shell/ShellActions.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QPointer>
#include <QVBoxLayout>

namespace vetra {

namespace {

QString sideRaw(PillPlacement::Side side) {
    return side == PillPlacement::Side::left ? QStringLiteral("left") : QStringLiteral("right");
}
PillPlacement::Side sideOf(const QString& raw) {
    return raw == u"left" ? PillPlacement::Side::left : PillPlacement::Side::right;
}

const QList<SegmentOption>& sides() {
    static const QList<SegmentOption> options{{QStringLiteral("left"), QStringLiteral("Left")},
                                              {QStringLiteral("right"), QStringLiteral("Right")}};
    return options;
}

QWidget* switchFor(const QString& label, std::function<bool()> isOn, std::function<void(bool)> set) {
    auto* s = new SetupSwitch(label, std::move(isOn), std::move(set));
    s->setObjectName(QStringLiteral("switch"));
    return s;
}

} // namespace

// ---- the time-check row ----

TimeCheckRow::TimeCheckRow(SetupModel& model, QWidget* parent)
    : QWidget(parent), model_(&model), policy_(SetupScheduler::timeCheck(model)) {
    setObjectName(QStringLiteral("timeCheckRow"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    build();
}

void TimeCheckRow::set(const SetupTimeCheck& policy) {
    policy_ = model_ ? SetupScheduler::setTimeCheck(*model_, policy) : policy;
    QPointer<TimeCheckRow> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) self->build();
    });
}

void TimeCheckRow::build() {
    auto* v = static_cast<QVBoxLayout*>(layout());
    clearLayout(v);
    const bool available = model_ && SetupScheduler::available(*model_);
    auto* control = new QWidget();
    auto* cv = new QVBoxLayout(control);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->setSpacing(8);
    const QString mode = policy_.mode == SetupTimeCheck::Mode::off      ? QStringLiteral("off")
                         : policy_.mode == SetupTimeCheck::Mode::hourly ? QStringLiteral("hourly")
                                                                        : QStringLiteral("every2h");
    QPointer<TimeCheckRow> self(this);
    auto* frequency = new SetupSelect({{QStringLiteral("off"), QStringLiteral("Off")},
                                       {QStringLiteral("hourly"), QStringLiteral("Every hour")},
                                       {QStringLiteral("every2h"), QStringLiteral("Every 2 hours")}},
                                      mode, [self](const QString& value) {
                                          if (!self) return;
                                          SetupTimeCheck p = self->policy_;
                                          p.mode = value == u"off"      ? SetupTimeCheck::Mode::off
                                                   : value == u"every2h" ? SetupTimeCheck::Mode::every2h
                                                                         : SetupTimeCheck::Mode::hourly;
                                          self->set(p);
                                      });
    frequency->setFixedWidth(170);
    frequency->setObjectName(QStringLiteral("frequency"));
    cv->addWidget(frequency, 0, Qt::AlignRight);
    if (policy_.mode != SetupTimeCheck::Mode::off) {
        const SetupPageWords::HoursSpan span = SetupPageWords::hoursOf(policy_.activeHours);
        QList<SegmentOption> hours;
        for (const QString& h : SetupPageWords::wholeHours()) hours.append({h, h});
        auto* start = new SetupSelect(hours, span.start, [self, span](const QString& chosen) {
            if (!self) return;
            SetupTimeCheck p = self->policy_;
            p.activeHours = chosen + u'-' + span.end;
            self->set(p);
        });
        start->setFixedWidth(96);
        start->setObjectName(QStringLiteral("startHour"));
        auto* end = new SetupSelect(hours, span.end, [self, span](const QString& chosen) {
            if (!self) return;
            SetupTimeCheck p = self->policy_;
            p.activeHours = span.start + u'-' + chosen;
            self->set(p);
        });
        end->setFixedWidth(96);
        end->setObjectName(QStringLiteral("endHour"));
        cv->addWidget(controlRow({start, new SetupText(QStringLiteral("to"), Theme::Face::text, 13, 400, QStringLiteral("muted")),
                                  end},
                                 6),
                      0, Qt::AlignRight);
    }
    // Without the scheduler nothing would keep the choice: the controls show the defaults
    // and say so.
    control->setEnabled(available);
    const QString note = QStringLiteral("A quiet peek with the time and what is next. Silent in focus mode and while the "
                                        "screen is locked.") +
                         (available ? QString() : QLatin1Char(' ') + SetupServices::notInThisBuild);
    v->addWidget(new ToggleRow(QStringLiteral("Time check"), note, QStringLiteral("clock.fill"), control));
}

// ---- the motion card ----

QWidget* motionCard(const MotionSettings& motion, std::function<void(const MotionSettings&)> set, QWidget* parent) {
    auto* card = new SetupCard(QStringLiteral("Motion"), QStringLiteral("How the pill moves. Each change takes effect at once."),
                               parent);
    card->setObjectName(QStringLiteral("motionCard"));
    const QMap<QString, QString> record = motion.record();
    for (const SetupPageWords::MotionRow& row : SetupPageWords::motionRows(motion)) {
        const QString field = row.field;
        auto* seg = new SetupSeg(segmentOptions(row.options), record.value(field), true, [motion, field, set](const QString& raw) {
            set(SetupPageWords::withMotion(motion, field, raw));
        });
        seg->setAccessibleName(row.title);
        seg->setObjectName(QStringLiteral("motion-") + field);
        card->addRow(new ToggleRow(row.title, row.note, row.symbol, seg));
    }
    return card;
}

// ---- the desktops card ----

QWidget* desktopsCard(bool overFullscreen, const QList<Desktops::Display>& displays, const std::optional<QString>& notchDisplay,
                      const DesktopChoice& choice, std::function<void(const DesktopChoice&)> set, QWidget* parent) {
    auto* card = new SetupCard(QStringLiteral("Desktops"), std::nullopt, parent);
    card->setObjectName(QStringLiteral("desktopsCard"));
    const QString note = SetupPageWords::desktopsNote(choice.mode, overFullscreen);
    card->setNote(note.isEmpty() ? std::nullopt : std::optional(note));
    const bool only = choice.mode == DesktopChoice::Mode::only;
    auto* mode = new SetupSeg({{QStringLiteral("all"), QStringLiteral("All desktops")}, {QStringLiteral("only"), QStringLiteral("Only these")}},
                              rawValue(choice.mode), false, [choice, set](const QString& raw) {
                                  DesktopChoice next = choice;
                                  next.mode = parseDesktopMode(raw).value_or(DesktopChoice::Mode::all);
                                  if (next != choice) set(next);
                              });
    mode->setAccessibleName(QStringLiteral("Show Pindle on"));
    mode->setObjectName(QStringLiteral("desktopMode"));
    card->addRow(new ToggleRow(QStringLiteral("Show Pindle on"),
                               only ? QStringLiteral("Only the desktops switched on here. On the others the pill is hidden "
                                                     "completely. Your agents keep working, and an approval waits until "
                                                     "you\u2019re back on one of these.")
                                    : QStringLiteral("Every desktop."),
                               QStringLiteral("rectangle.split.3x1"), mode));
    if (!only) return card;
    if (displays.isEmpty()) {
        card->addRow(new ToggleRow(QStringLiteral("Desktops can\u2019t be read"),
                                   QStringLiteral("The window manager isn\u2019t telling Pindle its desktops, so it shows on "
                                                  "all of them."),
                                   QStringLiteral("exclamationmark.triangle"), nullptr));
        return card;
    }
    const auto blocks = SetupPageWords::desktopRows(choice, displays, notchDisplay, {});
    for (int b = 0; b < blocks.size(); ++b) {
        const SetupPageWords::DesktopDisplay& block = blocks[b];
        if (!block.heading.isEmpty()) {
            auto* heading = new SetupText(block.heading, Theme::Face::text, 13, 600, QStringLiteral("muted"));
            heading->setContentsMargins(20, 12, 20, 6);
            card->addRow(heading);
        }
        const Desktops::Display display = displays[b];
        for (const SetupPageWords::DesktopRow& row : block.rows) {
            if (!row.switchable) {
                card->addRow(new ToggleRow(row.title, row.note, QStringLiteral("arrow.up.left.and.arrow.down.right"),
                                           new TagPill(QStringLiteral("Follows full screen"), SetupKit::Tone::quiet)));
                continue;
            }
            const int index = row.index;
            const bool on = row.on;
            auto* s = new SetupSwitch(
                row.title, [on] { return on; },
                [choice, set, index, display](bool value) { set(choice.setting(index, value, display)); });
            s->setEnabled(!row.locked);
            s->setObjectName(QStringLiteral("desktop-%1").arg(index));
            card->addRow(new ToggleRow(row.title, row.note, QStringLiteral("menubar.rectangle"), s));
        }
    }
    return card;
}

// ---- the page ----

NotchPageState NotchPageState::read() {
    const AppSettings s(VetraStore::shared());
    NotchPageState st;
    st.dances = s.vetraDances();
    st.show = s.mediaShow();
    st.calls = s.callShow();
    st.peeks = s.headphonePeeks();
    st.clock = s.notchClock();
    st.style = s.notchStyle();
    st.overFullscreen = s.hideOverFullscreen();
    st.whileSharing = s.hideWhileSharing();
    st.placement = s.pillPlacement();
    st.width = s.pillWidth();
    st.motion = s.motion();
    st.desktops = s.desktops();
    return st;
}

void NotchPageState::apply(const NotchPageState& before, const SetupModel* setup) const {
    using PillPreview::Setting;
    const AppSettings s(VetraStore::shared());
    ShellRequests* shell = setup ? setup->shell : nullptr;
    if (clock != before.clock) {
        s.setNotchClock(clock);
        NotchLive::clockChanged();
        ShellActions::preview(shell, Setting::clock);
    }
    if (dances != before.dances) {
        s.setVetraDances(dances);
        NotchLive::setDances(dances);
        ShellActions::preview(shell, Setting::dances);
    }
    if (show != before.show) {
        s.setMediaShow(show);
        if (setup) SetupMusic::showChanged(*setup);
        ShellActions::preview(shell, Setting::musicSources);
    }
    if (calls != before.calls) {
        s.setCallShow(calls);
        NotchLive::callsChanged();
        if (calls.pill != before.calls.pill) ShellActions::preview(shell, Setting::callPill);
    }
    if (peeks != before.peeks) {
        s.setHeadphonePeeks(peeks);
        if (peeks) ShellActions::preview(shell, Setting::headphones);
    }
    if (style != before.style) {
        s.setNotchStyle(style);
        NotchLive::setStyle(style);
        ShellActions::preview(shell, Setting::style);
    }
    if (overFullscreen != before.overFullscreen || whileSharing != before.whileSharing) {
        s.setHideOverFullscreen(overFullscreen);
        s.setHideWhileSharing(whileSharing);
        const AppSettings back(VetraStore::shared());
        NotchLive::awaySettings(back.hideOverFullscreen(), back.hideWhileSharing());
        // Switching a hiding off shows nothing new, so only switching one on previews.
        if (overFullscreen && !before.overFullscreen) ShellActions::preview(shell, Setting::hideFullscreen);
        if (whileSharing && !before.whileSharing) ShellActions::preview(shell, Setting::hideSharing);
    }
    if (motion != before.motion) {
        s.setMotion(motion);
        ShellActions::preview(shell, Setting::motion);
    }
    if (width != before.width) {
        s.setPillWidth(width);
        NotchLive::setWidth(width);
        ShellActions::preview(shell, Setting::width);
    }
    if (placement != before.placement) {
        s.setPillPlacement(placement);
        NotchLive::setPlacement(placement);
        ShellActions::preview(shell, placement.barsOuter != before.placement.barsOuter ? Setting::barsSit : Setting::placement);
    }
    if (desktops != before.desktops) {
        s.setDesktops(desktops);
        NotchLive::desktopsChanged();
    }
}

NotchPage::NotchPage(SetupModel& model, QWidget* parent)
    : QWidget(parent), model_(&model), audio_(&model.permissions().audio()), state_(NotchPageState::read()) {
    setObjectName(QStringLiteral("notchPage"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    QPointer<NotchPage> self(this);
    // The first screen's cards come at once; the rest, below them, on the next turn.
    top_ = new SetupPageViews::Rebuilt([self](QWidget* into) {
        if (self) self->build(into, true);
    }, this);
    rest_ = new SetupPageViews::Rebuilt([self](QWidget* into) {
        if (self) self->build(into, false);
    }, this, true);
    v->addWidget(top_);
    v->addWidget(rest_);
    for (SetupPageViews::Rebuilt* part : {top_, rest_}) {
        for (auto change : {&ThemeController::mascotChanged, &ThemeController::skinChanged})
            connect(&ThemeController::shared(), change, part, &SetupPageViews::Rebuilt::refresh);
        connect(audio_.data(), &AudioAccess::stateChanged, part, &SetupPageViews::Rebuilt::refresh);
    }
    // A permission changed while the page was closed shows as soon as it opens again.
    audio_->readPermission();
}

void NotchPage::change(const std::function<void(NotchPageState&)>& edit) {
    NotchPageState next = state_;
    edit(next);
    const NotchPageState before = state_;
    state_ = next;
    state_.apply(before, model_.data());
    top_->refresh();
    rest_->refresh();
}

void NotchPage::build(QWidget* into, bool top) {
    auto* v = new QVBoxLayout(into);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    const NotchPageState& st = state_;
    const bool mascot = ThemeController::shared().mascot() == MascotMode::vetra;
    QPointer<NotchPage> self(this);
    const Edit edit = [self](std::function<void(NotchPageState&)> f) {
        if (self) self->change(f);
    };

    if (!top) return buildRest(into, v, mascot, edit);

    // On the notch.
    auto* on = new SetupCard(QStringLiteral("At the top of the screen"), std::nullopt, into);
    if (!mascot) {
        on->addRow(new ToggleRow(QStringLiteral("When something\u2019s happening"),
                                 QStringLiteral("Professional shows the pill only when something is happening: an agent, "
                                                "music, a timer, a notice. Idle, nothing is drawn; point at the top of the "
                                                "screen and it opens."),
                                 QStringLiteral("circle.dashed"), nullptr));
    } else {
        auto* seg = new SetupSeg({{QStringLiteral("alwaysOn"), QStringLiteral("Always on")}, {QStringLiteral("minimal"), QStringLiteral("Minimal")}},
                                 rawValue(st.style), false, [edit](const QString& raw) {
                                     edit([raw](NotchPageState& s) { s.style = parseNotchStyle(raw).value_or(NotchStyle::alwaysOn); });
                                 });
        seg->setObjectName(QStringLiteral("style"));
        seg->setAccessibleName(QStringLiteral("At the top of the screen"));
        on->addRow(new ToggleRow(st.style == NotchStyle::minimal ? QStringLiteral("Minimal") : QStringLiteral("Always on"),
                                 SetupPageWords::styleNote(st.style),
                                 st.style == NotchStyle::minimal ? QStringLiteral("circle.dashed") : QStringLiteral("capsule.fill"),
                                 seg));
    }
    auto* width = new SetupSeg({{QStringLiteral("compact"), QStringLiteral("Compact")},
                                {QStringLiteral("standard"), QStringLiteral("Standard")},
                                {QStringLiteral("wide"), QStringLiteral("Wide")}},
                               rawValue(st.width), false, [edit](const QString& raw) {
                                   edit([raw](NotchPageState& s) { s.width = parsePillWidth(raw).value_or(PillWidth::standard); });
                               });
    width->setAccessibleName(QStringLiteral("Pill width"));
    width->setObjectName(QStringLiteral("width"));
    // Plays the bubble on demand: a second live thing waiting beside the capped pill.
    auto* preview = new SetupChip(QStringLiteral("Preview"), false, [shell = model_ ? model_->shell : nullptr] {
        ShellActions::preview(shell, PillPreview::Setting::bubble);
    });
    preview->setAccessibleName(QStringLiteral("Preview the pill"));
    preview->setObjectName(QStringLiteral("widthPreview"));
    on->addRow(new ToggleRow(QStringLiteral("Pill width"), SetupPageWords::widthNote(st.width),
                             QStringLiteral("arrow.left.and.right"), controlRow({preview, width}, 8)));
    v->addWidget(on);

    // Where things sit.
    auto* sit = new SetupCard(QStringLiteral("Where things sit"),
                              QStringLiteral("Both wings stay one width, so the pill stays centred at the top."), into);
    auto* faces = new SetupSeg(sides(), sideRaw(st.placement.faces), false, [edit](const QString& raw) {
        edit([raw](NotchPageState& s) { s.placement.faces = sideOf(raw); });
    });
    faces->setObjectName(QStringLiteral("faces"));
    faces->setAccessibleName(QStringLiteral("Agents\u2019 wing"));
    sit->addRow(new ToggleRow(QStringLiteral("Agents"), SetupPageWords::agentsNote(mascot), QStringLiteral("person.2.fill"), faces));
    auto* bars = new SetupSeg(sides(), sideRaw(st.placement.bars), false, [edit](const QString& raw) {
        edit([raw](NotchPageState& s) { s.placement.bars = sideOf(raw); });
    });
    bars->setObjectName(QStringLiteral("bars"));
    bars->setAccessibleName(QStringLiteral("Music bars\u2019 wing"));
    sit->addRow(new ToggleRow(QStringLiteral("Music bars"), QStringLiteral("The wing the bars play in while music plays."),
                              QStringLiteral("waveform"), bars));
    auto* outer = new SetupSeg({{QStringLiteral("true"), QStringLiteral("Outer end")}, {QStringLiteral("false"), QStringLiteral("By the middle")}},
                               st.placement.barsOuter ? QStringLiteral("true") : QStringLiteral("false"), false,
                               [edit](const QString& raw) { edit([raw](NotchPageState& s) { s.placement.barsOuter = raw == u"true"; }); });
    outer->setObjectName(QStringLiteral("barsOuter"));
    outer->setAccessibleName(QStringLiteral("Where the bars sit"));
    sit->addRow(new ToggleRow(QStringLiteral("Bars sit"), SetupPageWords::barsSitNote(st.placement, mascot),
                              QStringLiteral("arrow.left.and.right"), outer));
    v->addWidget(sit);
}

void NotchPage::buildRest(QWidget* into, QVBoxLayout* v, bool mascot, const Edit& edit) {
    const NotchPageState& st = state_;
    QPointer<NotchPage> self(this);
    v->addWidget(motionCard(st.motion, [edit](const MotionSettings& m) { edit([m](NotchPageState& s) { s.motion = m; }); }, into));

    // Out of the way.
    auto* away = new SetupCard(QStringLiteral("Out of the way"), std::nullopt, into);
    const QString meeting =
        Shortcuts::normalizeConfig(AppSettings(VetraStore::shared()).shortcuts()).value(ShortcutId::meeting);
    away->addRow(new ToggleRow(QStringLiteral("Hide over full-screen apps"),
                               QStringLiteral("The pill slides up out of sight over a full-screen video, game or slideshow. "
                                              "Point at the top of the screen and it comes back."),
                               QStringLiteral("arrow.up.left.and.arrow.down.right"),
                               switchFor(QStringLiteral("Hide over full-screen apps"), [self] { return self && self->state_.overFullscreen; },
                                         [edit](bool on) { edit([on](NotchPageState& s) { s.overFullscreen = on; }); })));
    away->addRow(new ToggleRow(QStringLiteral("Hide while sharing your screen"), SetupPageWords::sharingNote(meeting),
                               QStringLiteral("rectangle.on.rectangle"),
                               switchFor(QStringLiteral("Hide while sharing your screen"), [self] { return self && self->state_.whileSharing; },
                                         [edit](bool on) { edit([on](NotchPageState& s) { s.whileSharing = on; }); })));
    v->addWidget(away);

    v->addWidget(desktopsCard(st.overFullscreen, NotchLive::displays(), NotchLive::notchDisplay(), st.desktops,
                              [edit](const DesktopChoice& c) { edit([c](NotchPageState& s) { s.desktops = c; }); }, into));

    // Music.
    auto* music = new SetupCard(QStringLiteral("Music"), SetupPageWords::musicNote(mascot), into);
    QWidget* barsControl = nullptr;
    QString barsNote;
    QPointer<AudioAccess> audio = audio_;
    const auto check = [audio] {
        if (audio) audio->readPermission();
    };
    switch (audio ? audio->state() : AudioPermissionState::unknown) {
    case AudioPermissionState::granted:
        barsNote = QStringLiteral("They follow what this computer plays, tinted by the cover. Nothing is recorded or kept.");
        barsControl = new TagPill(QStringLiteral("Allowed"), SetupKit::Tone::green);
        break;
    case AudioPermissionState::denied:
        barsNote = QStringLiteral("The sound server would not let Pindle listen to what plays, so the bars breathe "
                                  "instead. Check that PipeWire or PulseAudio is running.");
        barsControl = SetupKit::button(QStringLiteral("Check again"), SetupKit::ButtonKind::secondary, false,
                                       check);
        break;
    case AudioPermissionState::unavailable:
        barsNote = QStringLiteral("No sound server answered, so the bars breathe instead. Start PipeWire or "
                                  "PulseAudio, then check again.");
        barsControl = SetupKit::button(QStringLiteral("Check again"), SetupKit::ButtonKind::secondary, false,
                                       check);
        break;
    case AudioPermissionState::notAsked:
    case AudioPermissionState::unknown:
        barsNote = QStringLiteral("Pindle has not asked the sound server yet. Until then the bars breathe.");
        barsControl = SetupKit::button(QStringLiteral("Check"), SetupKit::ButtonKind::primary, false,
                                       check);
        break;
    }
    barsControl->setObjectName(QStringLiteral("barsControl"));
    music->addRow(new ToggleRow(QStringLiteral("Live music bars"), barsNote, QStringLiteral("waveform"), barsControl));
    if (mascot)
        music->addRow(new ToggleRow(QStringLiteral("Pindle dances"),
                                    QStringLiteral("He wears headphones and dances to the beat while music plays."),
                                    QStringLiteral("figure.dance"),
                                    switchFor(QStringLiteral("Pindle dances"), [self] { return self && self->state_.dances; },
                                              [edit](bool on) { edit([on](NotchPageState& s) { s.dances = on; }); })));
    v->addWidget(music);

    // Sources.
    auto* sources = new SetupCard(QStringLiteral("Show what\u2019s playing from"),
                                  SetupPageWords::sourcesNote(mascot) +
                                      (model_ && SetupMusic::available(*model_) ? QString() : QLatin1Char(' ') + SetupServices::notInThisBuild),
                                  into);
    sources->setObjectName(QStringLiteral("sourcesCard"));
    struct Source {
        const char* title;
        const char* note;
        const char* symbol;
        bool MediaShow::*field;
    };
    const Source rows[] = {
        {"Music apps", "Spotify, Rhythmbox, Elisa and any player that speaks MPRIS.", "music.note", &MediaShow::musicApps},
        {"Browsers", "YouTube, YouTube Music or SoundCloud in Firefox, Chrome, Chromium, Brave, Edge and the rest.", "globe",
         &MediaShow::browsers},
        {"Video and podcasts", "VLC, mpv, Celluloid, Videos and podcast players.", "play.rectangle.fill", &MediaShow::video},
        {"Still in the Music tile",
         "What the pill doesn\u2019t show still lists in the open Music tile, as Playing in Firefox, to control it there.",
         "square.grid.2x2", &MediaShow::tileShowsHidden}};
    for (const Source& r : rows) {
        const auto field = r.field;
        const QString title = QString::fromUtf8(r.title);
        sources->addRow(new ToggleRow(title, QString::fromUtf8(r.note), QString::fromLatin1(r.symbol),
                                      switchFor(title, [self, field] { return self && self->state_.show.*field; },
                                                [edit, field](bool on) { edit([field, on](NotchPageState& s) { s.show.*field = on; }); })));
    }
    v->addWidget(sources);

    // Calls.
    auto* calls = new SetupCard(QStringLiteral("Calls on the pill"),
                                QStringLiteral("Told from who holds your microphone and whether a camera is on. Nothing is "
                                               "recorded or listened to."),
                                into);
    calls->addRow(new ToggleRow(QStringLiteral("Show calls on the pill"),
                                QStringLiteral("Zoom, Teams, Slack huddles, Discord and Webex: the app\u2019s icon on the pill, "
                                               "with a dot while your mic is on."),
                                QStringLiteral("phone.fill"),
                                switchFor(QStringLiteral("Show calls on the pill"), [self] { return self && self->state_.calls.notch; },
                                          [edit](bool on) { edit([on](NotchPageState& s) { s.calls.notch = on; }); })));
    auto* browsers = new ToggleRow(QStringLiteral("Count calls in browsers"),
                                   QStringLiteral("A tab counts only when it\u2019s a call: a Meet, Zoom, Teams, Webex, Whereby "
                                                  "or Jitsi page, or your camera is on. Voice typing and a site listening "
                                                  "don\u2019t."),
                                   QStringLiteral("globe"),
                                   switchFor(QStringLiteral("Count calls in browsers"), [self] { return self && self->state_.calls.browsers; },
                                             [edit](bool on) { edit([on](NotchPageState& s) { s.calls.browsers = on; }); }));
    browsers->setEnabled(st.calls.notch);
    browsers->setObjectName(QStringLiteral("callBrowsers"));
    calls->addRow(browsers);
    auto* pill = new SetupSeg({{QStringLiteral("time"), QStringLiteral("Call time")},
                               {QStringLiteral("clock"), QStringLiteral("Clock")},
                               {QStringLiteral("icon"), QStringLiteral("Just the icon")}},
                              rawValue(st.calls.pill), false, [edit](const QString& raw) {
                                  edit([raw](NotchPageState& s) { s.calls.pill = parseCallPill(raw).value_or(CallPill::time); });
                              });
    pill->setAccessibleName(QStringLiteral("During a call, the pill shows"));
    auto* pillRow = new ToggleRow(QStringLiteral("During a call, the pill shows"), SetupPageWords::callPillNote(st.calls.pill),
                                  QStringLiteral("clock"), pill);
    pillRow->setEnabled(st.calls.notch);
    pillRow->setObjectName(QStringLiteral("callPill"));
    calls->addRow(pillRow);
    v->addWidget(calls);

    auto* devices = new SetupCard(QStringLiteral("Devices"), std::nullopt, into);
    devices->addRow(new ToggleRow(QStringLiteral("Headphones peek"),
                                  QStringLiteral("Bluetooth headphones connecting show on the pill with their battery."),
                                  QStringLiteral("airpodspro"),
                                  switchFor(QStringLiteral("Headphones peek"), [self] { return self && self->state_.peeks; },
                                            [edit](bool on) { edit([on](NotchPageState& s) { s.peeks = on; }); })));
    v->addWidget(devices);

    auto* time = new SetupCard(QStringLiteral("Time"), std::nullopt, into);
    time->addRow(new ToggleRow(QStringLiteral("Time on the pill"),
                               QStringLiteral("The time in the pill\u2019s right wing when no agent is there, and the day and "
                                              "time in the open panel\u2019s bar. 12 or 24 hours as your desktop is set."),
                               QStringLiteral("clock"),
                               switchFor(QStringLiteral("Time on the pill"), [self] { return self && self->state_.clock; },
                                         [edit](bool on) { edit([on](NotchPageState& s) { s.clock = on; }); })));
    if (model_) time->addRow(new TimeCheckRow(*model_));
    v->addWidget(time);
}

QWidget* SetupPageViews::notch(SetupModel& model, QWidget* parent) { return new NotchPage(model, parent); }

} // namespace vetra
