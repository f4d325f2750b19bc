#include "VetraCore/Setup/PermissionKinds.h"
#include "VetraCore/Setup/SetupPageWords.h"
#include "VetraCore/Shelf/PasteTargets.h"
#include "VetraCore/Shortcuts/Shortcuts.h"
#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Support/Env.h"
#include "VetraCore/Theme/Skin.h"
#include "VetraCore/Theme/SkinSpec.h"
#include "VetraCore/Time/TimeWords.h"
#include "VetraNative/Support/BuildInfo.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/PlainFaces.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Platform/X11Connection.h"
#include "VetraNative/Setup/FlowPermissions.h"
#include "VetraNative/Setup/Permissions.h"
#include "VetraNative/Setup/SetupControls.h"
#include "VetraNative/Setup/SetupHomeKit.h"
#include "VetraNative/Setup/SetupModel.h"
#include "VetraNative/Setup/DataFilesPage.h"
#include "VetraNative/Setup/SetupPageViews.h"
#include "VetraNative/Setup/SetupNav.h"
#include "VetraNative/Shelf/ClipboardWatcher.h"
#include "VetraNative/Shell/LoginItem.h"
#include "VetraNative/Shell/ShellActions.h"
#include "VetraNative/Theme/ThemeController.h"
#include "VetraNative/Wellbeing/WellbeingService.h"

#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace vetra {

namespace {

QVBoxLayout* pageColumn(QWidget* w) {
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    return v;
}

QString themeNote() {
    const Skin skin = ThemeController::shared().skin();
    if (spec(skin).dark) return QStringLiteral("Light, dark, or the same as your desktop.");
    return label(skin) + QStringLiteral(" is light only. The other skins follow this.");
}

// Where the desktop runs us: global keys and raising windows need X11 (or XWayland).
QString displayFact() {
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    const auto x = x11 ? X11Connection::shared() : nullptr;
    const bool wayland = Env::value(QStringLiteral("WAYLAND_DISPLAY")).value_or(QString()).size() > 0;
    if (x && x->available())
        return wayland ? QStringLiteral("Through XWayland: global keys and raising windows work for the apps that run on "
                                        "X11.")
                       : QStringLiteral("X11: global keys, raising an agent's terminal and hiding over full-screen apps all "
                                        "work.");
    return QStringLiteral("No X11 display: global keys and raising windows are not available.");
}

} // namespace

// ---- general ----

QWidget* SetupPageViews::general(SetupModel& model, QWidget* parent) {
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("generalPage"));
    auto* v = pageColumn(page);

    auto* look = new SetupCard(QStringLiteral("Appearance"), std::nullopt, page);
    auto* theme = new ToggleRow(QStringLiteral("Theme"), themeNote(), QStringLiteral("circle.lefthalf.filled"),
                                new AppearanceSeg(ThemeController::shared(), model.shell, false));
    theme->setObjectName(QStringLiteral("themeRow"));
    // The note follows a change of skin while the page is open.
    QPointer<ToggleRow> themeRow(theme);
    QObject::connect(&ThemeController::shared(), &ThemeController::skinChanged, theme, [themeRow] {
        if (themeRow) themeRow->setNote(themeNote());
    });
    look->addRow(theme);
    look->addRow(new ToggleRow(QStringLiteral("Style"), QStringLiteral("Pastel colour, or pure black and white, the pill too."),
                               QStringLiteral("circle.circle"), new StyleSeg(ThemeController::shared(), model.shell, false)));
    look->addRow(new ToggleRow(QStringLiteral("Look"),
                               QStringLiteral("Pindle and the agents\u2019 pets, or Professional: no mascot, each agent\u2019s own "
                                              "mark and a status dot."),
                               QStringLiteral("person.crop.square"), new MascotSeg(model.shell)));
    v->addWidget(look);

    auto* startup = new SetupCard(QStringLiteral("Startup"), std::nullopt, page);
    // The switch reads the autostart entry back: a change the desktop refused shows as such.
    auto* login = new SetupSwitch(
        QStringLiteral("Open Pindle at login"), [] { return LoginItem::isOn(VetraStore::shared()); },
        [data = &model.dataFiles()](bool on) {
            LoginItem::set(on);
            data->reread();
        });
    login->setObjectName(QStringLiteral("loginSwitch"));
    startup->addRow(new ToggleRow(QStringLiteral("Open at login"),
                                  LoginItem::note().value_or(QStringLiteral("Starts quietly at the top of the screen when you "
                                                                            "log in.")),
                                  QStringLiteral("power"), login));
    startup->addRow(new ToggleRow(QStringLiteral("The welcome"),
                                  QStringLiteral("Walk through the essentials again: agents, permissions, shortcuts."),
                                  QStringLiteral("hand.wave.fill"),
                                  SetupKit::button(QStringLiteral("Replay"), SetupKit::ButtonKind::secondary, false,
                                                   [shell = model.shell] { ShellActions::replayWelcome(shell); })));
    startup->addRow(new ToggleRow(QStringLiteral("The tour"),
                                  QStringLiteral("Four quick stops on the pill itself: hover, the tabs, answering an agent, "
                                                 "Setup."),
                                  QStringLiteral("sparkles"),
                                  SetupKit::button(QStringLiteral("Replay"), SetupKit::ButtonKind::secondary, false,
                                                   [shell = model.shell] { ShellActions::replayTour(shell); })));
    v->addWidget(startup);

    // This build never updates itself: the package manager that installed it does.
    auto* updates = new SetupCard(QStringLiteral("Updates"), std::nullopt, page);
    auto* version = new ToggleRow(QStringLiteral("Version ") + BuildInfo::version(),
                                  QStringLiteral("Your package manager keeps Pindle up to date, with the rest of the "
                                                 "system. ") +
                                      BuildInfo::line() + QLatin1Char('.'),
                                  QStringLiteral("arrow.down.circle.fill"), nullptr);
    version->setObjectName(QStringLiteral("versionRow"));
    updates->addRow(version);
    v->addWidget(updates);
    // Where the app keeps its files, the sync address, export and what a reset erases.
    v->addWidget(new DataFilesPage(model.dataFiles(), page));
    return page;
}

// ---- permissions ----

QWidget* SetupPageViews::permissions(Permissions& permissions, QWidget* parent) {
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("permissionsPage"));
    auto* v = pageColumn(page);
    auto* card = new SetupCard(std::nullopt,
                               QStringLiteral("One the desktop turned down offers Open Settings when the desktop has a "
                                              "page for it."),
                               page);
    auto* body = new QWidget();
    auto* bv = new QVBoxLayout(body);
    bv->setContentsMargins(20, 18, 20, 18);
    bv->setSpacing(12);
    bv->addWidget(new FlowPermissions(permissions, SetupModel::privacySentence(), body));
    Permissions* p = &permissions;
    auto* askRow = new Rebuilt([p](QWidget* into) {
        auto* h = new QHBoxLayout(into);
        h->setContentsMargins(0, 0, 0, 0);
        if (p->allAsked()) return;
        // Said only beside the button it speaks of.
        auto* note = new QLabel(QStringLiteral("Check all reads every permission not read yet."), into);
        note->setObjectName(QStringLiteral("askAllNote"));
        note->setWordWrap(true);
        note->setFont(Theme::font(Theme::Face::text, 13, 400));
        QPalette palette = note->palette();
        palette.setColor(QPalette::WindowText, TokenStyle::resolved(QStringLiteral("muted"), ThemeController::shared().current()));
        note->setPalette(palette);
        h->addWidget(note, 1);
        auto* ask = SetupKit::button(p->asking() ? QStringLiteral("Checking\u2026") : QStringLiteral("Check all"),
                                     SetupKit::ButtonKind::primary, false, [p] { p->askAll(); });
        ask->setObjectName(QStringLiteral("askAll"));
        ask->setEnabled(!p->asking());
        h->addWidget(ask);
    }, body);
    QObject::connect(&permissions, &Permissions::statesChanged, askRow, &Rebuilt::refresh);
    QObject::connect(&permissions, &Permissions::askingChanged, askRow, &Rebuilt::refresh);
    bv->addWidget(askRow);
    card->addRow(body);
    v->addWidget(card);

    auto* here = new SetupCard(QStringLiteral("This computer"), std::nullopt, page);
    here->addRow(new ToggleRow(QStringLiteral("Keys and windows"), displayFact(), QStringLiteral("keyboard"), nullptr));
    here->addRow(new ToggleRow(QStringLiteral("Keyring"), Setup::keyringNote(SetupModel::keyPlace()),
                               QStringLiteral("lock.shield.fill"), nullptr));
    v->addWidget(here);
    return page;
}

// ---- wellbeing ----

QWidget* SetupPageViews::wellbeing(WellbeingService& service, QWidget* parent) {
    WellbeingService* s = &service;
    auto* page = new Rebuilt([s](QWidget* into) {
        auto* v = pageColumn(into);
        const WellbeingSettings st = s->settings();
        const auto bind = [s](bool WellbeingSettings::*field, const QString& label) {
            return new SetupSwitch(
                label, [s, field] { return s->settings().*field; },
                [s, field](bool on) { s->update([field, on](WellbeingSettings& w) { w.*field = on; }); });
        };
        const auto minutes = [s](const QList<int>& values, int chosen, int WellbeingSettings::*field) {
            return new SetupSeg(segmentOptions(SetupPageWords::minuteOptions(values)), QString::number(chosen), true,
                                [s, field](const QString& value) {
                                    const int m = value.toInt();
                                    s->update([field, m](WellbeingSettings& w) { w.*field = m; });
                                });
        };
        const auto dimmed = [](QWidget* w, double opacity) {
            if (opacity >= 1) return w;
            auto* fade = new QGraphicsOpacityEffect(w);
            fade->setOpacity(opacity);
            w->setGraphicsEffect(fade);
            return w;
        };

        auto* nudges = new SetupCard(std::nullopt, QStringLiteral("Quiet in focus mode, and while you are away from the computer."),
                                     into);
        auto* master = new ToggleRow(QStringLiteral("Nudges"),
                                     st.started ? QStringLiteral("On. Each one comes as a small peek you can answer or push "
                                                                 "back 15 minutes.")
                                                : QStringLiteral("Off. Start them here or from the Wellbeing card."),
                                     QStringLiteral("bell.fill"), bind(&WellbeingSettings::started, QStringLiteral("Nudges")));
        master->setObjectName(QStringLiteral("nudgesRow"));
        nudges->addRow(master);
        v->addWidget(nudges);

        auto* water = new SetupCard(QStringLiteral("Water"), std::nullopt, into);
        water->setObjectName(QStringLiteral("waterCard"));
        water->addRow(new ToggleRow(QStringLiteral("Water"), QStringLiteral("A glass at a time, toward a daily goal."),
                                    QStringLiteral("drop.fill"), bind(&WellbeingSettings::water, QStringLiteral("Water"))));
        auto* goal = new ValueStepper(SetupPageWords::goalText(st.goal), st.goal > 1, st.goal < 16, [s](int n) {
            s->update([n](WellbeingSettings& w) { w.goal = std::clamp(w.goal + n, 1, 16); });
        });
        goal->setObjectName(QStringLiteral("goal"));
        water->addRow(new SubRow(QStringLiteral("Daily goal"), goal));
        water->addRow(new SubRow(QStringLiteral("Shown in"),
                                 new SetupSeg({{QStringLiteral("glasses"), QStringLiteral("Glasses")},
                                               {QStringLiteral("ml"), QStringLiteral("ml")},
                                               {QStringLiteral("oz"), QStringLiteral("oz")}},
                                              rawValue(st.unit), true, [s](const QString& value) {
                                                  if (const auto unit = parseWaterUnit(value))
                                                      s->update([u = *unit](WellbeingSettings& w) { w.unit = u; });
                                              })));
        water->addRow(new SubRow(QStringLiteral("Every"), minutes({30, 45, 60, 90}, st.waterEvery, &WellbeingSettings::waterEvery)));
        // Off, the card dims; its choices still work and are kept.
        dimmed(water->tile(), st.water ? 1 : 0.6);
        v->addWidget(water);

        auto* body = new SetupCard(QStringLiteral("Body and eyes"), std::nullopt, into);
        body->addRow(new ToggleRow(
            QStringLiteral("Stand and stretch"), QStringLiteral("A minute on your feet."), QStringLiteral("figure.stand"),
            controlRow({dimmed(minutes({30, 45, 50, 60}, st.standEvery, &WellbeingSettings::standEvery), st.stand ? 1 : 0.5),
                        bind(&WellbeingSettings::stand, QStringLiteral("Stand and stretch"))},
                       12)));
        body->addRow(new ToggleRow(
            QStringLiteral("Eyes, 20-20-20"), QStringLiteral("Every so often, 20 seconds looking 20 feet away."),
            QStringLiteral("eye.fill"),
            controlRow({dimmed(minutes({20, 30, 45}, st.eyesEvery, &WellbeingSettings::eyesEvery), st.eyes ? 1 : 0.5),
                        bind(&WellbeingSettings::eyes, QStringLiteral("Eyes, 20-20-20"))},
                       12)));
        v->addWidget(body);

        auto* hours = new SetupCard(QStringLiteral("Active hours"), std::nullopt, into);
        const int from = st.fromHour(), to = st.toHour();
        auto* start = new ValueStepper(TimeTool::alarmClock(from, 0), from > 0, from < to - 1, [s](int n) {
            s->update([n](WellbeingSettings& w) { w.setHours(w.fromHour() + n, w.toHour()); });
        });
        start->setObjectName(QStringLiteral("fromHour"));
        auto* end = new ValueStepper(TimeTool::alarmClock(to, 0), from + 1 < to, to < 23, [s](int n) {
            s->update([n](WellbeingSettings& w) { w.setHours(w.fromHour(), w.toHour() + n); });
        });
        end->setObjectName(QStringLiteral("toHour"));
        hours->addRow(new ToggleRow(QStringLiteral("Hours"), QStringLiteral("No nudges outside them."), QStringLiteral("clock.fill"),
                                    controlRow({start, new SetupText(QStringLiteral("until"), Theme::Face::text, 13, 400,
                                                                     QStringLiteral("muted")),
                                                end},
                                               16)));
        v->addWidget(hours);
    }, parent);
    page->setObjectName(QStringLiteral("wellbeingPage"));
    QObject::connect(&service, &WellbeingService::changed, page, &Rebuilt::refresh);
    return page;
}

// ---- clipboard ----

namespace {

QStringList userTerminals() { return PasteTargets::userTerminals(VetraStore::shared()[PasteTargets::storeKey()]); }

void storeTerminals(const QStringList& classes) {
    VetraStore::shared().write({{PasteTargets::storeKey(), PasteTargets::stored(classes)}});
}

// The windows the picker pastes into with Shift+Insert: the common terminals, and the window
// classes the user adds (a terminal the table does not know yet, by its WM_CLASS).
QWidget* terminalsCard(QWidget* parent) {
    auto self = std::make_shared<QPointer<SetupPageViews::Rebuilt>>();
    auto* card = new SetupPageViews::Rebuilt(
        [self](QWidget* into) {
            // The card shows the stored list again after each change made here.
            auto changed = [self](const QStringList& classes) {
                storeTerminals(classes);
                if (*self) (*self)->refresh();
            };
            auto* v = new QVBoxLayout(into);
            v->setContentsMargins(0, 0, 0, 0);
            v->setSpacing(0);
            auto* box = new SetupCard(QStringLiteral("Terminals"),
                                      QStringLiteral("xterm, GNOME Terminal, Konsole, xfce4-terminal, LXTerminal, Tilix, "
                                                     "kitty, Alacritty and other common terminals are known by their "
                                                     "window class. Add the class of another one (xprop WM_CLASS shows "
                                                     "it) and the picker pastes into it with Shift+Insert too."),
                                      into);
            box->setObjectName(QStringLiteral("terminalsCard"));
            for (const QString& name : userTerminals()) {
                auto* remove = new IconButton(QStringLiteral("xmark"), QStringLiteral("Remove ") + name, false, 26,
                                              std::nullopt, [name, changed] {
                                                  QStringList now = userTerminals();
                                                  now.removeAll(name);
                                                  changed(now);
                                              });
                remove->setObjectName(QStringLiteral("removeTerminal"));
                auto* row = new ToggleRow(name, QStringLiteral("Pasted into with Shift+Insert."),
                                          QStringLiteral("terminal.fill"), remove);
                row->setObjectName(QStringLiteral("terminal-") + name);
                box->addRow(row);
            }
            auto* field = new SetupField(QStringLiteral("Window class, such as Tabby"), false);
            field->setObjectName(QStringLiteral("terminalClass"));
            QPointer<SetupField> f(field);
            auto add = [f, changed] {
                if (!f) return;
                const QString name = f->input()->text().trimmed();
                if (name.isEmpty()) return;
                changed(userTerminals() << name);
            };
            QObject::connect(field->input(), &QLineEdit::returnPressed, field, add);
            auto* button = SetupKit::button(QStringLiteral("Add"), SetupKit::ButtonKind::secondary, false, add);
            button->setObjectName(QStringLiteral("addTerminal"));
            box->addRow(new ToggleRow(QStringLiteral("Another terminal"), QStringLiteral("Its window class."),
                                      QStringLiteral("plus"), controlRow({field, button}, 8)));
            v->addWidget(box);
        },
        parent);
    card->setObjectName(QStringLiteral("terminals"));
    *self = card;
    return card;
}

} // namespace

QWidget* SetupPageViews::clipboard(std::function<void()> change, ClipboardWatcher& clip, QWidget* parent) {
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("clipboardPage"));
    auto* v = pageColumn(page);
    auto* history = new SetupCard(std::nullopt,
                                  QStringLiteral("Kept in memory only, never on disk. Passwords are skipped. Switching off "
                                                 "forgets it all."),
                                  page);
    ClipboardWatcher* c = &clip;
    auto* on = new SetupSwitch(
        QStringLiteral("Clipboard history"), [c] { return c->enabled(); }, [c](bool value) { c->setEnabled(value); });
    on->setObjectName(QStringLiteral("historySwitch"));
    history->addRow(new ToggleRow(QStringLiteral("Clipboard history"),
                                  QStringLiteral("What you copy shows in the Clipboard card and the picker."),
                                  QStringLiteral("doc.on.clipboard.fill"), on));
    v->addWidget(history);

    // Read when the page is built: a key changed on the Shortcuts page shows here next time.
    const QString accel =
        Shortcuts::normalizeConfig(AppSettings(VetraStore::shared()).shortcuts()).value(ShortcutId::clipboard);
    auto* picker = new SetupCard(QStringLiteral("The picker"), std::nullopt, page);
    auto* caps = new KeyCaps(Shortcuts::displayAccelerator(accel), false, false, 34);
    caps->setObjectName(QStringLiteral("pickerKeys"));
    picker->addRow(new ToggleRow(
        QStringLiteral("Open the picker"),
        QStringLiteral("From any app, at the top of the screen. Type to filter, Return to use one."),
        QStringLiteral("keyboard"),
        controlRow({caps, SetupKit::button(QStringLiteral("Change"), SetupKit::ButtonKind::ghost, false, std::move(change))},
                   10)));
    // On X11 the picker pastes by sending the keys to the window you were in; without X11
    // (XTest) it copies only.
    const auto x = QGuiApplication::platformName() == QLatin1String("xcb") ? X11Connection::shared() : nullptr;
    const bool pastes = x && x->available();
    picker->addRow(new ToggleRow(QStringLiteral("Paste straight in"),
                                 pastes ? QStringLiteral("On. Return pastes into the window you were in: Ctrl+V in an app, "
                                                         "Shift+Insert in a terminal, which takes Ctrl+V for itself, with "
                                                         "the text on the selection too.")
                                        : QStringLiteral("Without an X11 display, Return copies and you paste by hand."),
                                 QStringLiteral("arrow.down.doc.fill"),
                                 pastes ? static_cast<QWidget*>(new TagPill(QStringLiteral("Allowed"), SetupKit::Tone::green))
                                        : static_cast<QWidget*>(new TagPill(QStringLiteral("Not here"), SetupKit::Tone::quiet))));
    QList<QWidget*> keys;
    for (const QString& key : {QStringLiteral("\u2191\u2193"), QStringLiteral("\u21a9"), QStringLiteral("Ctrl 1\u20139"),
                               QStringLiteral("Esc")})
        keys << new KeyCaps(key, false, false, 34);
    picker->addRow(new ToggleRow(QStringLiteral("In the picker"), QStringLiteral("Move, use, pick by number, or close."),
                                 QStringLiteral("command"), controlRow(keys, 6)));
    v->addWidget(picker);
    v->addWidget(terminalsCard(page));
    return page;
}

} // namespace vetra
