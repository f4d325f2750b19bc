#include "VetraNative/Setup/SetupGroupPage.h"

#include "VetraCore/Approve/ApproveWire.h"
#include "VetraCore/Connections/SecretKey.h"
#include "VetraCore/Mail/MailText.h"
#include "VetraCore/Setup/SetupPageWords.h"
#include "VetraCore/Setup/SetupPages.h"
#include "VetraCore/Setup/SetupRowWords.h"
#include "VetraCore/Setup/SetupRules.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Approve/ApproveSetup.h"
#include "VetraNative/Connections/AgentCLI.h"
#include "VetraNative/Home/HomeService.h"
#include "VetraNative/Panel/FlowLayout.h"
#include "VetraNative/Setup/FlowPermissions.h"
#include "VetraNative/Setup/Permissions.h"
#include "VetraNative/Setup/SetupControls.h"
#include "VetraNative/Setup/SetupHomeKit.h"
#include "VetraNative/Setup/SetupRowActions.h"
#include "VetraNative/Setup/SetupNav.h"
#include "VetraNative/Theme/ThemeController.h"
#include "VetraNative/Usage/CodexUsageService.h"
#include "VetraNative/Usage/UsageService.h"

#include <algorithm>
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace vetra {

using Setup::RowId;

namespace {

QVBoxLayout* column(QWidget* w, int spacing, QMargins margins = {}) {
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(margins);
    v->setSpacing(spacing);
    return v;
}

QWidget* fieldLabel(const QString& text, QWidget* parent) {
    auto* l = new SetupText(text, Theme::Face::text, 13, 500, QStringLiteral("muted"), parent);
    l->setObjectName(QStringLiteral("fieldLabel"));
    return l;
}

// The folder box of a folder field: the chosen path or the placeholder on a "wash-1" tile.
class FolderBox : public QWidget {
public:
    FolderBox(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
        setMinimumHeight(34);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setToolTip(text);
        setObjectName(QStringLiteral("folderBox"));
    }
    const QString& text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeName s = ThemeController::scheme();
        const double r = spec(Theme::skin()).radii.inner;
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), r, r);
        p.fillPath(box, TokenStyle::resolved(QStringLiteral("wash-1"), s));
        const QFont f = Theme::font(Theme::Face::text, 13, 500);
        p.setFont(f);
        p.setPen(TokenStyle::resolved(QStringLiteral("ink"), s));
        const QRectF inner = QRectF(rect()).adjusted(12, 0, -12, 0);
        p.drawText(inner, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(f).elidedText(text_, Qt::ElideMiddle, inner.width()));
    }

private:
    QString text_;
};

// The ground of an open row's panel on the setup home.
class PanelGround : public QWidget {
public:
    explicit PanelGround(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("rowPanel")); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double r = spec(Theme::skin()).radii.inner;
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), r, r);
        p.fillPath(box, TokenStyle::resolved(QStringLiteral("ground"), ThemeController::scheme()));
    }
};

QWidget* flowOf(const QList<QWidget*>& items, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* flow = new FlowLayout(8, false, w);
    for (QWidget* item : items) {
        item->setParent(w);
        flow->addWidget(item);
    }
    return w;
}

QString agentName(ApproveWire::Agent agent) { return QString::fromUtf8(ApproveWire::displayName(agent)); }

// What a row's Test found, as its Status line says it: a test of typed values says that they
// are not kept yet, and which button keeps them.
QString testedWords(const SetupModel::Result& r, RowId row, SetupModel& model) {
    if (r.pending || !r.typed) return r.message;
    QString out = r.message;
    if (!out.isEmpty() && !out.endsWith(u'.')) out += u'.';
    const auto primary = SetupRowActions::primary(row, model);
    return out + QStringLiteral(" Not saved yet") +
           (primary ? QStringLiteral(": ") + primary->label + QStringLiteral(" keeps it.") : QStringLiteral("."));
}

} // namespace

// ---- fields ----

Fields::Fields(const ConnectionView& row, QMap<QString, QString> pick, SetupModel& model, QWidget* parent)
    : QWidget(parent), row_(row), model_(model) {
    setObjectName(QStringLiteral("fields"));
    auto* v = column(this, 12);
    for (const ConnectionField& f : row_.fields) {
        auto* block = new QWidget(this);
        block->setObjectName(QStringLiteral("field-") + f.key);
        auto* b = column(block, 4);
        b->addWidget(fieldLabel(f.label + (f.optional ? QStringLiteral(", optional") : QString()), block));
        b->addWidget(control(f, pick.value(f.key), block));
        const QString note = row_.sources.value(f.key, ValueSource::none) == ValueSource::env
                                 ? QStringLiteral("Coming from your .env file. Saving here moves it into the keyring vault.")
                                 : f.hint.value_or(QString());
        if (!note.isEmpty()) b->addWidget(hint(note, block));
        v->addWidget(block);
    }
    // Before anything was saved, a save may raise the desktop's prompt for a new keyring's
    // password: said here, before the button that raises it.
    bool anySaved = false;
    for (const ConnectionView& view : model_.hub().list())
        for (auto it = view.sources.cbegin(); it != view.sources.cend(); ++it) anySaved = anySaved || *it == ValueSource::vault;
    const Setup::KeyPlace place = model_.keyPlaceNow();
    if (!anySaved && !row_.fields.isEmpty() && (place == Setup::KeyPlace::keyring || place == Setup::KeyPlace::newKeyring)) {
        auto* note = hint(Setup::firstSaveNote(place), this);
        note->setObjectName(QStringLiteral("keyringNote"));
        v->addWidget(note);
    }
}

QString Fields::draftKey(const QString& field) const { return rawValue(row_.id) + QLatin1Char(':') + field; }

QString Fields::text(const ConnectionField& f) const {
    const auto drafts = model_.drafts();
    const auto it = drafts.constFind(draftKey(f.key));
    if (it != drafts.constEnd()) return *it;
    // A secret never comes back as editable text: its field starts empty.
    return f.kind == FieldKind::secret ? QString() : row_.values.value(f.key);
}

void Fields::save() {
    const QString key = rawValue(row_.id);
    QPointer<SetupModel> m(&model_);
    model_.act(key, QStringLiteral("Saving and testing"), [m, key]() -> QCoro::Task<std::optional<SetupModel::Result>> {
        if (!m) co_return std::nullopt;
        const SetupModel::Result r = co_await m->saveRow(key);
        co_return r;
    });
}

QWidget* Fields::control(const ConnectionField& f, const QString& pick, QWidget* parent) {
    const QString key = rawValue(row_.id);
    const QString stored = row_.values.value(f.key);
    SetupModel* m = &model_;
    const QString draft = draftKey(f.key);
    switch (f.kind) {
    case FieldKind::text:
    case FieldKind::secret: {
        const bool secret = f.kind == FieldKind::secret;
        const QString placeholder = secret && !stored.isEmpty()
                                        ? QStringLiteral("Saved as ") + stored + QStringLiteral(". Paste a new one to replace it.")
                                        : f.placeholder.value_or(QString());
        QPointer<Fields> self(this);
        auto* field = new SetupField(placeholder, secret, [self] {
            if (self) self->save();
        });
        field->setObjectName(QStringLiteral("input-") + f.key);
        field->input()->setText(text(f));
        // Every keystroke is a draft in the model's memory; nothing is saved until the row is.
        connect(field->input(), &QLineEdit::textEdited, this, [m, draft](const QString& t) { m->setDraft(draft, t); });
        QList<QWidget*> parts{field};
        if (!pick.isEmpty()) {
            QPointer<Fields> me(this);
            const QString fieldKey = f.key;
            parts << SetupKit::button(QStringLiteral("Choose"), SetupKit::ButtonKind::secondary, false, [me, pick, fieldKey, m, draft] {
                const auto path = SetupRowActions::pickPath(pick);
                if (!path || !me) return;
                m->setDraft(draft, *path);
                me->save();
            });
        }
        auto* row = controlRow(parts, 8, parent);
        static_cast<QHBoxLayout*>(row->layout())->setStretch(0, 1);
        return row;
    }
    case FieldKind::folder: {
        const QString shown = !stored.isEmpty() ? model_.shortPath(stored)
                                                : f.placeholder.value_or(QStringLiteral("No folder chosen"));
        auto* box = new FolderBox(shown, nullptr);
        QPointer<SetupModel> mp(&model_);
        auto* choose = SetupKit::button(stored.isEmpty() ? QStringLiteral("Choose folder") : QStringLiteral("Choose another"),
                                        SetupKit::ButtonKind::secondary, false, [mp, key] {
                                            if (!mp) return;
                                            mp->act(key, QStringLiteral("Waiting for the folder picker"),
                                                    [mp]() -> QCoro::Task<std::optional<SetupModel::Result>> {
                                                        if (!mp) co_return std::nullopt;
                                                        const auto r = co_await SetupRowActions::chooseVault(*mp);
                                                        co_return r;
                                                    });
                                        });
        choose->setEnabled(!model_.busy().contains(key));
        auto* row = controlRow({box, choose}, 8, parent);
        static_cast<QHBoxLayout*>(row->layout())->setStretch(0, 1);
        return row;
    }
    case FieldKind::choice: {
        // A field whose own choices name the empty value ("Off", "No, use https") starts
        // there; the model's blank is the default model.
        const QList<Choice> choices = f.choices.value_or(QList<Choice>());
        QList<SegmentOption> options;
        if (std::none_of(choices.cbegin(), choices.cend(), [](const Choice& c) { return c.value.isEmpty(); }))
            options.append({QString(), f.key == SecretKey::assistantModel ? QStringLiteral("Default, Claude Sonnet 5")
                                                                          : QStringLiteral("Not chosen")});
        for (const Choice& c : choices) options.append({c.value, c.label});
        auto* select = new SetupSelect(options, text(f), [m, draft](const QString& value) { m->setDraft(draft, value); },
                                       parent);
        select->setObjectName(QStringLiteral("select-") + f.key);
        return select;
    }
    }
    return new QWidget(parent);
}

// ---- permission lines and the Alexa steps ----

PermissionLine::PermissionLine(const QString& kind, SetupModel& model, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("permission-") + kind);
    setMinimumHeight(36);
    const auto& facts = model.facts();
    const std::optional<Setup::PermissionFact> fact =
        facts ? std::optional(kind == u"calendar" ? facts->desktopCalendar.calendar
                                                  : facts->desktopCalendar.reminders)
              : std::nullopt;
    allowed_ = fact && fact->state == Setup::PermissionState::ok;
    const bool notAsked = !fact || fact->detail.isEmpty() || fact->detail == u"Not asked yet.";
    line_ = allowed_ ? QStringLiteral("Allowed")
            : !fact || notAsked
                ? (fact && fact->state == Setup::PermissionState::unavailable ? QStringLiteral("Not on this computer.")
                                                                               : QStringLiteral("Not asked yet."))
                : fact->detail;
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    auto* name = rowTitle(kind == u"calendar" ? QStringLiteral("Calendar") : QStringLiteral("Reminders"), this);
    name->setFixedWidth(88);
    h->addWidget(name);
    auto* state = allowed_ ? new SetupText(line_, Theme::Face::text, 13, 500, QStringLiteral("ink-blue"), this)
                           : new SetupText(line_, Theme::Face::text, 13, 400, QStringLiteral("muted"), this, true);
    state->setObjectName(QStringLiteral("permissionState"));
    h->addWidget(state, 1);
    if (allowed_) return;
    const auto pkind = Setup::parsePermissionKind(kind);
    // Linux asks no permission for the calendar service: the one step left is to check again,
    // or to open the desktop's settings where it keeps the refusal.
    if (notAsked || !pkind || !FlowPermissions::settingsFor || !FlowPermissions::settingsFor(*pkind)) {
        QPointer<SetupModel> m(&model);
        auto* check = SetupKit::button(QStringLiteral("Check"), SetupKit::ButtonKind::secondary, false, [m] {
            if (!m) return;
            m->act(QStringLiteral("macos"), QStringLiteral("Asking the calendar service"),
                   [m]() -> QCoro::Task<std::optional<SetupModel::Result>> {
                       if (!m) co_return std::nullopt;
                       co_await m->refreshFacts();
                       if (!m) co_return std::nullopt;
                       const Setup::RowStatus status = m->status(RowId::desktopCalendar);
                       co_return SetupModel::Result{Setup::isWorking(status), status.detail, false};
                   });
        });
        check->setEnabled(!model.busy().contains(QStringLiteral("macos")));
        action_ = check;
    } else {
        const Setup::PermissionKind k = *pkind;
        action_ = new SetupLink(QStringLiteral("Open Settings"), [k] {
            if (FlowPermissions::openSettings) FlowPermissions::openSettings(k);
        });
    }
    h->addWidget(action_, 0, Qt::AlignVCenter);
}

AlexaSteps::AlexaSteps(SetupModel& model, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("alexaSteps"));
    auto* v = column(this, 12);
    v->addWidget(hint(QStringLiteral("Amazon has no public API for apps like Pindle to reach your Echo. Home Assistant can: "
                                     "it signs in to Amazon itself, and Pindle drives your Echo through it."),
                      this));
    const auto hub = model.fullView(RowId::home_assistant);
    const bool hubConnected = hub && hub->state == ConnectionState::connected;
    const auto& facts = model.facts();
    const bool ready = facts && facts->alexa && facts->alexa->state == Setup::AlexaState::ready;
    if (ready) {
        const Setup::AlexaFact& a = *facts->alexa;
        v->addWidget(flowOf({new SetupChip(QString::number(a.devices) + QStringLiteral(" Echo ") +
                                               (a.devices == 1 ? QStringLiteral("device") : QStringLiteral("devices")),
                                           true),
                             new SetupChip(QString::number(a.routines) + QLatin1Char(' ') +
                                               (a.routines == 1 ? QStringLiteral("routine") : QStringLiteral("routines")),
                                           a.routines > 0)},
                            this));
        v->addWidget(hint(QStringLiteral("Speaking, announcing, volume and routines all wait for your Approve in the Home card."),
                          this));
        return;
    }
    auto* steps = new QWidget(this);
    auto* sv = column(steps, 4);
    const QStringList words{
        hubConnected ? QStringLiteral("Home Assistant is connected.")
                     : QStringLiteral("Connect Home Assistant above: its address and a long-lived token."),
        QStringLiteral("In Home Assistant, open Settings, Devices and services, Add integration, and pick Alexa Devices."),
        QStringLiteral("Sign in with your Amazon account. Amazon asks for a code from an authenticator app, not a text "
                       "message, so add one under Login and security, 2-step verification, first."),
        QStringLiteral("Press Check for Alexa here.")};
    for (int i = 0; i < words.size(); ++i)
        sv->addWidget(new SetupText(QString::number(i + 1) + QStringLiteral(". ") + words[i], Theme::Face::text, 13, 400,
                                    QStringLiteral("ink"), steps, true));
    v->addWidget(steps);
    auto* links = new QWidget(this);
    auto* lv = column(links, 4);
    const QString address = model.hub().get(SecretKey::homeAssistantURL).value_or(QString());
    if (hubConnected && !address.isEmpty()) {
        // Slashes and spaces go from both ends, so the page's path is joined with one slash.
        QString base = address;
        while (!base.isEmpty() && (base.endsWith(u'/') || base.endsWith(u' '))) base.chop(1);
        while (!base.isEmpty() && (base.startsWith(u'/') || base.startsWith(u' '))) base.remove(0, 1);
        lv->addWidget(new SetupLink(QStringLiteral("Open Home Assistant"), [base] {
            SetupRowActions::openTypedAddress(base + QStringLiteral("/config/integrations/dashboard/add?domain=alexa_devices"));
        }));
    }
    lv->addWidget(new SetupLink(QStringLiteral("The Alexa Devices guide"), [] {
        SetupModel::openURL(QStringLiteral("https://www.home-assistant.io/integrations/alexa_devices/"));
    }));
    v->addWidget(links);
    v->addWidget(hint(QStringLiteral("Already on the community Alexa Media Player from HACS? Pindle works with that too, and "
                                     "runs routines by name through it."),
                      this));
}

// ---- the demo inbox ----

DemoInboxSwitch::DemoInboxSwitch(VetraStore& store, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("demoInbox"));
    const auto stored = store.value(MailText::demoKey);
    on_ = stored && *stored == JSONValue(true);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    h->addWidget(new SetupText(QStringLiteral("Demo inbox: 25 sample mails instead of your Gmail"), Theme::Face::text, 13, 500,
                               QStringLiteral("ink"), this, true),
                 1);
    // Each change goes to the store at once; the mail service follows the key, and the
    // report's demo row names it.
    VetraStore* into = &store;
    switch_ = new SetupSwitch(
        QStringLiteral("Demo inbox"), [this] { return on_; },
        [this, into](bool value) {
            if (value == on_) return;
            on_ = value;
            into->write({{MailText::demoKey, JSONValue(value)}});
            switch_->update();
        },
        this);
    switch_->setObjectName(QStringLiteral("switch"));
    h->addWidget(switch_, 0, Qt::AlignVCenter);
}

// ---- the demo home ----

QWidget* demoHomeSwitch(SetupModel& model, QWidget* parent) {
    if (!model.home) return nullptr;
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("demoHome"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    h->addWidget(new SetupText(QStringLiteral("Demo home: sample devices in the Home card while no hub is set up. "
                                              "Nothing real is switched."),
                               Theme::Face::text, 13, 500, QStringLiteral("ink"), row, true),
                 1);
    // The home service takes the switch at once and brings its sample devices or takes them
    // away; the hub's fields need not be filled for that.
    QPointer<HomeService> home = model.home;
    auto* on = new SetupSwitch(
        QStringLiteral("Demo home"), [home] { return home && home->demoEnabled(); },
        [home](bool value) {
            if (home) home->setDemoEnabled(value);
        },
        row);
    on->setObjectName(QStringLiteral("switch"));
    h->addWidget(on, 0, Qt::AlignVCenter);
    return row;
}

// ---- the row panel ----

RowPanel::RowPanel(RowId id, bool home, SetupModel& model, QWidget* parent) : QWidget(parent), id_(id), model_(model) {
    setObjectName(QStringLiteral("panel-") + Setup::rawValue(id));
    auto* outer = column(this, 0);
    QWidget* body = home ? new PanelGround(this) : new QWidget(this);
    outer->addWidget(body);
    auto* v = column(body, 12, home ? QMargins(16, 16, 16, 16) : QMargins());
    extras(v, body);
    const QString key = Setup::rawValue(id);
    if (home) {
        if (const auto primary = SetupRowActions::primary(id, model)) {
            QPointer<SetupModel> m(&model_);
            const RowId row = id;
            primary_ = SetupKit::button(primary->label, SetupKit::ButtonKind::primary, false, [m, row] {
                if (!m) return;
                // The action is made at the press, so it reads the drafts as they are now.
                if (const auto now = SetupRowActions::primary(row, *m)) SetupRowActions::run(row, *now, *m);
            });
            primary_->setObjectName(QStringLiteral("primary"));
            primary_->setEnabled(!model.busy().contains(key));
            v->addWidget(primary_, 0, Qt::AlignLeft);
        }
    }
    const auto result = model.results().constFind(key);
    // In the setup home the Test's answer is said under that button, at the row's head; the
    // answer of this panel's own button is said here, under it, and the head leaves out the
    // status that says the same (it may stand scrolled out of sight of this button).
    const bool said = home && result != model.results().constEnd() && result->test;
    if (result != model.results().constEnd() && !said) v->addWidget(new ResultLine(*result, body));
    // The primary's words follow the drafts as they are typed, without building the panel
    // again (which would take the keyboard from the field being typed in).
    connect(&model_, &SetupModel::changed, this, [this] { relabel(); });
}

void RowPanel::relabel() {
    if (!primary_) return;
    if (const auto primary = SetupRowActions::primary(id_, model_)) primary_->setText(primary->label);
    primary_->updateGeometry();
}

QString RowPanel::primaryLabel() const { return primary_ ? primary_->text() : QString(); }

void RowPanel::extras(QVBoxLayout* v, QWidget* body) {
    SetupModel& m = model_;
    const auto view = m.fullView(id_);
    const auto& facts = m.facts();
    const auto fields = [&](QMap<QString, QString> pick) {
        if (view) v->addWidget(new Fields(*view, std::move(pick), m, body));
    };
    switch (id_) {
    case RowId::anthropic:
    case RowId::github:
        fields({});
        break;
    case RowId::claude_code:
        fields({{SetupRowWords::cliKey(id_), QStringLiteral("claude")}});
        break;
    case RowId::codex:
        fields({{SetupRowWords::cliKey(id_), QStringLiteral("codex")}});
        break;
    case RowId::grok_cli:
        fields({{SetupRowWords::cliKey(id_), QStringLiteral("grok")}});
        break;
    case RowId::grok_bot: {
        if (facts && !facts->grok.bots.isEmpty()) {
            auto* bots = new QWidget(body);
            auto* bv = column(bots, 4);
            bv->addWidget(fieldLabel(QStringLiteral("Bots on the bridge"), bots));
            QList<QWidget*> chips;
            for (const QString& name : facts->grok.bots) chips << new SetupChip(name, false);
            bv->addWidget(flowOf(chips, bots));
            v->addWidget(bots);
        }
        fields({{SecretKey::botsBridge, QStringLiteral("bridge")}, {SecretKey::grokBotFolder, QStringLiteral("grokbot")}});
        if (view && SetupRowWords::isSet(view, SecretKey::botsBridge)) {
            QPointer<SetupModel> mp(&m);
            v->addWidget(new SetupLink(QStringLiteral("Use the default bridge again"), [mp] {
                if (!mp) return;
                mp->act(QStringLiteral("grok_bot"), QStringLiteral("Saving and checking"),
                        [mp]() -> QCoro::Task<std::optional<SetupModel::Result>> {
                            if (!mp) co_return std::nullopt;
                            QMap<QString, QString> blank;
                            blank.insert(SecretKey::botsBridge, QString());
                            const QList<ConnectionView> saved = co_await mp->hub().save(ConnectionId::grok_bot, blank);
                            Q_UNUSED(saved);
                            if (!mp) co_return std::nullopt;
                            mp->clearDrafts(QStringLiteral("grok_bot"));
                            mp->reloadConnections();
                            co_return mp->outcome(QStringLiteral("grok_bot"));
                        });
            }));
        }
        if (facts && !facts->grok.appInstalled)
            v->addWidget(hint(QStringLiteral("Grok Bot is not on this computer, so there are no bots to show."), body));
        break;
    }
    case RowId::gmail: {
        if (!view) break;
        const auto& g = view->google;
        const bool signedIn = g && g->signedIn;
        v->addWidget(flowOf({new SetupChip(QStringLiteral("Gmail: ") + (g && g->gmail ? QStringLiteral("connected")
                                                                                        : QStringLiteral("not connected")),
                                           g && g->gmail),
                             new SetupChip(QStringLiteral("Calendar: ") + (g && g->calendar ? QStringLiteral("connected")
                                                                           : signedIn ? QStringLiteral("not added yet")
                                                                                      : QStringLiteral("not connected")),
                                           g && g->calendar)},
                            body));
        if (!signedIn) {
            auto* help = new QWidget(body);
            auto* hv = column(help, 4);
            // The steps are said here, where the client is pasted, so they hold wherever the app
            // was installed from.
            QStringList lines{SetupRowWords::googleStepsLead()};
            const QStringList steps = SetupRowWords::googleSteps();
            for (int i = 0; i < steps.size(); ++i) lines << QString::number(i + 1) + QStringLiteral(". ") + steps[i];
            hv->addWidget(hint(lines.join(u'\n'), help));
            hv->addWidget(new SetupLink(QStringLiteral("Open Google Cloud Console"), [] {
                SetupModel::openURL(QStringLiteral("https://console.cloud.google.com/auth/clients"));
            }));
            v->addWidget(help);
        }
        fields({});
        v->addWidget(new DemoInboxSwitch(m.store(), body));
        break;
    }
    case RowId::home_assistant:
        if (view) {
            fields({});
            v->addWidget(hint(QStringLiteral("The token is under your Home Assistant profile, Security, Long-lived access tokens."),
                              body));
        }
        if (QWidget* demo = demoHomeSwitch(m, body)) v->addWidget(demo);
        break;
    case RowId::obsidian:
        fields({});
        v->addWidget(hint(QStringLiteral("Pindle writes Markdown notes into that folder, and reads nothing outside it."), body));
        break;
    case RowId::youtube:
        break;
    case RowId::desktopCalendar:
        v->addWidget(new PermissionLine(QStringLiteral("calendar"), m, body));
        v->addWidget(new PermissionLine(QStringLiteral("reminders"), m, body));
        break;
    case RowId::microphone:
        v->addWidget(hint(QStringLiteral("Linux asks no permission: Pindle looks for an input on the sound server. Nothing "
                                         "is recorded and nothing leaves this computer."),
                          body));
        if (facts && (facts->mic == Setup::MicAccess::denied || facts->mic == Setup::MicAccess::restricted) &&
            FlowPermissions::settingsFor && FlowPermissions::settingsFor(Setup::PermissionKind::microphone))
            v->addWidget(new SetupLink(QStringLiteral("Open Sound settings"), [] {
                if (FlowPermissions::openSettings) FlowPermissions::openSettings(Setup::PermissionKind::microphone);
            }));
        break;
    case RowId::speech:
        if (m.listening()) {
            auto* bar = new QWidget(body);
            auto* h = new QHBoxLayout(bar);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(12);
            auto* capsule = new PanelGround(bar);
            capsule->setFixedHeight(8);
            h->addWidget(capsule, 1);
            h->addWidget(SetupKit::button(QStringLiteral("Stop"), SetupKit::ButtonKind::secondary, false,
                                         [model = QPointer<SetupModel>(&m)] {
                                             if (model) model->stopListening();
                                         }));
            v->addWidget(bar);
        } else if (SetupRowWords::nothingToHear(SetupRowActions::inputs(RowId::speech, m))) {
            v->addWidget(hint(QStringLiteral("Pindle listens once a microphone is connected. Plug one in, then check again."),
                              body));
        } else {
            v->addWidget(hint(QStringLiteral("Press Listen and say a sentence. Pindle prints exactly what it heard."), body));
        }
        break;
    case RowId::alexa:
        v->addWidget(new AlexaSteps(m, body));
        break;
    }
}

// ---- the connection row ----

HomeRow::HomeRow(RowId id, SetupNav& nav, SetupModel& model, QWidget* parent)
    : QWidget(parent), id_(id), nav_(nav), model_(model),
      keys_(this, {.whileInactive = true, .holdWhileOff = true}) {
    setObjectName(QStringLiteral("row-") + Setup::rawValue(id));
    column(this, 0);
    rebuild();
    connect(&model_, &SetupModel::changed, this, [this] { refresh(); });
    connect(&nav_, &SetupNav::changed, this, [this] { refresh(); });
}

HomeRow::Shown HomeRow::shown() const {
    const QString key = Setup::rawValue(id_);
    Shown s;
    s.status = model_.status(id_);
    s.open = nav_.openRow() == id_;
    s.busy = model_.busy().contains(key);
    const auto r = model_.results().constFind(key);
    if (r != model_.results().constEnd()) s.result = *r;
    s.view = model_.fullView(id_);
    s.facts = model_.facts();
    s.listening = model_.listening();
    return s;
}

void HomeRow::refresh() {
    if (queued_) return;
    queued_ = true;
    QPointer<HomeRow> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        self->queued_ = false;
        // Only what the row shows rebuilds it; a draft being typed does not.
        if (self->shown() != self->last_) self->rebuild();
    });
}

void HomeRow::rebuild() {
    last_ = shown();
    ++builds_;
    keys_.note();
    auto* v = static_cast<QVBoxLayout*>(layout());
    clearLayout(v);
    auto* content = new QWidget(this);
    auto* c = column(content, 8, QMargins(20, 14, 20, 14));
    const QString key = Setup::rawValue(id_);
    const SetupRowWords::Inputs in = SetupRowActions::inputs(id_, model_);
    const Setup::RowStatus& status = last_.status;

    // The head: mark, title with the state, the sentence, and the two buttons.
    auto* head = new QWidget(content);
    auto* h = new QHBoxLayout(head);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(16);
    h->addWidget(MarkTile::connection(id_, head), 0, Qt::AlignVCenter);
    auto* words = new QVBoxLayout();
    words->setSpacing(2);
    auto* line = new QHBoxLayout();
    line->setSpacing(8);
    line->addWidget(rowTitle(SetupRowActions::title(id_, model_), head));
    auto* pill = new StatePill(status, head);
    pill->setObjectName(QStringLiteral("state"));
    line->addWidget(pill);
    line->addStretch(1);
    words->addLayout(line);
    auto* unlocks = rowNote(SetupRowWords::unlocks(id_, in.view), head);
    unlocks->setMaximumHeight(unlocks->fontMetrics().lineSpacing() * 2 + 2);
    words->addWidget(unlocks);
    h->addLayout(words, 1);
    auto* test = SetupKit::button(SetupRowWords::testLabel(id_, in), SetupKit::ButtonKind::ghost, false, [this] {
        SetupRowActions::test(id_, model_);
    });
    test->setObjectName(QStringLiteral("test"));
    test->setEnabled(!last_.busy && status.state != Setup::RowState::checking);
    const SetupRowWords::Expand ex = SetupRowWords::expand(last_.open, status.state);
    auto* expand = SetupKit::button(ex.label, ex.ghost ? SetupKit::ButtonKind::ghost : SetupKit::ButtonKind::secondary,
                                    false, [this] {
                                        const bool open = nav_.openRow() == id_;
                                        nav_.setOpenRow(open ? std::nullopt : std::optional(id_));
                                    });
    expand->setObjectName(QStringLiteral("expand"));
    h->addWidget(test, 0, Qt::AlignVCenter);
    h->addWidget(expand, 0, Qt::AlignVCenter);
    c->addWidget(head);

    // The facts under the head.
    const QString usingWords = SetupRowWords::usingSentence(id_, in);
    const auto fact = [content, c](const QString& label, const QString& value, bool warn) {
        auto* row = new QWidget(content);
        row->setObjectName(QStringLiteral("fact-") + label);
        auto* fh = new QHBoxLayout(row);
        fh->setContentsMargins(52, 0, 0, 0);
        fh->setSpacing(12);
        auto* l = new SetupText(label, Theme::Face::text, 13, 400, QStringLiteral("muted"), row);
        l->setFixedWidth(56);
        fh->addWidget(l, 0, Qt::AlignTop);
        auto* val = new SetupText(value, Theme::Face::text, 13, 400,
                                  warn ? QStringLiteral("ink-pink") : QStringLiteral("muted-deep"), row, true);
        val->setObjectName(QStringLiteral("factValue"));
        val->setToolTip(value);
        fh->addWidget(val, 1);
        c->addWidget(row);
    };
    const bool warn = status.state == Setup::RowState::error;
    if (last_.open) {
        if (!usingWords.isEmpty()) fact(QStringLiteral("Using"), usingWords, false);
        // The Test's answer stands right under that button, where it was pressed: the row's
        // status, or what the typed values did before they are saved.
        // The answer of the panel's own button stands under that button instead, which may lie
        // far below: said once, where it was pressed.
        if (const auto& r = last_.result; r && r->test)
            fact(QStringLiteral("Status"), testedWords(*r, id_, model_), !r->ok && !r->pending);
        else if (!(r && !r->pending && r->message == status.detail))
            fact(QStringLiteral("Status"), status.detail, warn);
    } else if (warn) {
        fact(QStringLiteral("Status"), status.detail, true);
    }

    // The lower part.
    if (last_.open) {
        auto* panel = new RowPanel(id_, true, model_, content);
        panel->setContentsMargins(52, 4, 0, 0);
        c->addWidget(panel);
        if (SetupRowWords::canDisconnect(in.view)) {
            auto* off = SetupKit::button(QStringLiteral("Disconnect"), SetupKit::ButtonKind::danger, false, [this] {
                SetupRowActions::disconnect(id_, model_);
            });
            off->setObjectName(QStringLiteral("disconnect"));
            off->setEnabled(!last_.busy);
            auto* indent = controlRow({off}, 0, content);
            indent->setContentsMargins(52, 0, 0, 0);
            c->addWidget(indent, 0, Qt::AlignLeft);
        }
    } else if (last_.result && !(warn && last_.result->message == status.detail)) {
        // A failed action's sentence is the row's status already shown above: once is enough.
        SetupModel::Result said = *last_.result;
        if (said.test) said.message = testedWords(said, id_, model_);
        auto* result = new ResultLine(said, content);
        result->setContentsMargins(52, 0, 0, 0);
        c->addWidget(result);
    }
    v->addWidget(content);
    keys_.give(content);
}

// ---- approval and watched rows ----

ApproveRow::ApproveRow(ApproveWire::Agent agent, ApproveSetup& approve, QWidget* parent)
    : QWidget(parent), agent_(agent), approve_(approve) {
    setObjectName(QStringLiteral("approve-") + QString::fromUtf8(ApproveWire::raw(agent)));
    auto* v = column(this, 6, QMargins(20, 14, 20, 14));
    auto* top = new QWidget(this);
    auto* h = new QHBoxLayout(top);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(16);
    const QString name = agentName(agent);
    switch (agent) {
    case ApproveWire::Agent::claude:
        h->addWidget(MarkTile::connection(RowId::claude_code, top));
        break;
    case ApproveWire::Agent::codex:
        h->addWidget(MarkTile::connection(RowId::codex, top));
        break;
    case ApproveWire::Agent::grok:
        h->addWidget(MarkTile::connection(RowId::grok_cli, top));
        break;
    case ApproveWire::Agent::gemini:
        h->addWidget(MarkTile::agent(BrandMark::Kind::gemini, top));
        break;
    }
    auto* words = new QVBoxLayout();
    words->setSpacing(2);
    words->addWidget(rowTitle(name, top));
    words->addWidget(rowNote(ApproveWire::answers(agent)
                                 ? QStringLiteral("Its permission prompts on the pill, with Approve and Deny.")
                                 : QStringLiteral("Shows on the pill that ") + name +
                                       QStringLiteral(" is waiting, and takes you to its terminal."),
                             top));
    h->addLayout(words, 1);
    h->addSpacing(12);
    ApproveSetup* a = &approve_;
    const ApproveWire::Agent which = agent;
    // The switch reads the state back from the settings file: a change that did not happen
    // (a confirmation cancelled) leaves it where it was.
    toggle_ = new SetupSwitch(
        QStringLiteral("Approve ") + name + QStringLiteral(" from the pill"),
        [a, which] { return a->state(which) == ApproveSetup::State::on; },
        [a, which](bool on) {
            if (on) a->turnOn(which);
            else a->turnOff(which);
        },
        top);
    toggle_->setObjectName(QStringLiteral("switch"));
    unreadable_ = new TagPill(QStringLiteral("Settings unreadable"), SetupKit::Tone::pink, top);
    h->addWidget(toggle_, 0, Qt::AlignVCenter);
    h->addWidget(unreadable_, 0, Qt::AlignVCenter);
    v->addWidget(top);
    result_ = new ResultLine({}, this);
    result_->setContentsMargins(52, 0, 0, 0);
    v->addWidget(result_);
    sync();
    connect(&approve_, &ApproveSetup::changed, this, [this] { sync(); });
    // Opening the page reads again whether the hook is in the agent's settings.
    approve_.refresh(agent);
}

void ApproveRow::sync() {
    const bool bad = approve_.state(agent_) == ApproveSetup::State::unreadable;
    toggle_->setVisible(!bad);
    unreadable_->setVisible(bad);
    toggle_->update();
    const auto message = approve_.message(agent_);
    result_->setVisible(message.has_value());
    if (message) result_->setResult({message->ok, message->message, message->pending});
}

const QList<WatchedAgent>& WatchedAgent::all() {
    static const QList<WatchedAgent> list{
        {AgentKind::cursor, QStringLiteral("Agent chats in ~/.cursor/projects; cursor-agent while it runs"),
         QStringLiteral("cursor-agent")},
        {AgentKind::gemini, QStringLiteral("Chats in ~/.gemini/tmp"), QStringLiteral("gemini")},
        {AgentKind::aider, QStringLiteral("The repo's .aider.chat.history.md while aider runs"), QStringLiteral("aider")},
        {AgentKind::opencode, QStringLiteral("Sessions in ~/.local/share/opencode/opencode.db"), QStringLiteral("opencode")}};
    return list;
}

std::optional<QString> WatchedAgent::found() const {
    const QString home = QDir::homePath();
    if (const auto path = AgentCLI::resolve(binary, std::nullopt)) return Setup::shortPath(*path, home);
    // Cursor's editor installs a desktop entry even where its agent program is not on PATH.
    if (agent == AgentKind::cursor) {
        for (const QString& id : {QStringLiteral("cursor.desktop"), QStringLiteral("co.anysphere.cursor.desktop")}) {
            const QString entry = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id);
            if (!entry.isEmpty()) return Setup::shortPath(entry, home);
        }
    }
    return std::nullopt;
}

WatchedRow::WatchedRow(const WatchedAgent& watched, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("watched-") + rawValue(watched.agent));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(20, 14, 20, 14);
    h->setSpacing(16);
    const auto kind = parseBrandMarkKind(rawValue(watched.agent));
    h->addWidget(MarkTile::agent(kind.value_or(BrandMark::Kind::claude), this), 0, Qt::AlignVCenter);
    auto* words = new QVBoxLayout();
    words->setSpacing(2);
    words->addWidget(rowTitle(productName(watched.agent), this));
    words->addWidget(rowNote(watched.reads, this));
    h->addLayout(words, 1);
    h->addSpacing(12);
    const auto found = watched.found();
    auto* pill = new TagPill(found ? QStringLiteral("Found") : QStringLiteral("Not on this computer"),
                             found ? SetupKit::Tone::green : SetupKit::Tone::quiet, this);
    pill->setToolTip(found.value_or(QString()));
    pill->setObjectName(QStringLiteral("found"));
    h->addWidget(pill, 0, Qt::AlignVCenter);
}

// ---- the group page ----

QWidget* SetupPageViews::group(Setup::GroupId group, SetupNav& nav, SetupModel& model, QWidget* parent) {
    using SetupPageViews::Rebuilt;
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("group-") + Setup::rawValue(group));
    auto* v = column(page, 0);
    auto* rows = new SetupCard(std::nullopt, QStringLiteral("A row says Connected only after a real test answered."), page);
    rows->setObjectName(QStringLiteral("rowsCard"));
    if (const Setup::GroupDef* def = Setup::groupDef(group))
        for (RowId id : def->rows) rows->addRow(new HomeRow(id, nav, model));
    v->addWidget(rows);
    if (group == Setup::GroupId::agents) {
        if (ApproveSetup* hooks = model.approveSetup.data()) {
            auto* approve = new SetupCard(QStringLiteral("Approve from the pill"),
                                          QStringLiteral("When an agent asks to run something, the pill shows Approve and Deny. "
                                                         "Nothing is ever approved without you."),
                                          page);
            approve->setObjectName(QStringLiteral("approveCard"));
            for (ApproveWire::Agent agent : ApproveWire::allAgents) approve->addRow(new ApproveRow(agent, *hooks));
            v->addWidget(approve);
        }
        // Below the first screen: built on the next turn, so the page's first frame is not
        // held up by them.
        QPointer<UsageService> usage = model.usage;
        QPointer<CodexUsageService> codex = model.codexUsage;
        auto* below = new Rebuilt([usage, codex](QWidget* into) {
            auto* bv = column(into, 0);
            auto* watched = new SetupCard(QStringLiteral("Also watched"),
                                          QStringLiteral("Read from their own files on this computer, never written. Cursor, "
                                                         "Aider and OpenCode cannot be answered from the pill: their prompts "
                                                         "are answered where they run."),
                                          into);
            watched->setObjectName(QStringLiteral("watchedCard"));
            for (const WatchedAgent& w : WatchedAgent::all()) watched->addRow(new WatchedRow(w));
            bv->addWidget(watched);
            // Outside a run there are no meters to show.
            if (!usage || !codex) return;
            auto* meters = SetupPageViews::usage(*usage, *codex, into);
            meters->setContentsMargins(0, 16, 0, 0);
            bv->addWidget(meters);
        }, page, true);
        v->addWidget(below);
    }
    if (group == Setup::GroupId::day) {
        for (const ConnectionView& view : model.views())
            if (view.id == ConnectionId::youtube) {
                auto* note = hint(SetupPageWords::youtubeNote(view.name, view.detail, model.permissions().soundServer()),
                                  page);
                note->setObjectName(QStringLiteral("youtubeNote"));
                note->setContentsMargins(4, 16, 4, 0);
                v->addWidget(note);
                break;
            }
    }
    return page;
}

} // namespace vetra
