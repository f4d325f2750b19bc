#include "VetraNative/Home/HomeTools.h"

#include "VetraCore/Home/HomeMatch.h"
#include "VetraCore/Mail/MailErrors.h"
#include "VetraNative/Home/HomeService.h"

namespace vetra {

namespace {

const QString waiting = QStringLiteral(". Waiting for your approval in the Home card.");

// A text argument counts only as a JSON string, trimmed; anything else is the empty text.
QString textArg(const JSONObject& args, const char* key) {
    return args.value(QString::fromLatin1(key)).string().value_or(QString()).trimmed();
}

QString quoted(const QString& text) { return u'"' + text + u'"'; }

JSONValue stringProperty(const QString& description = {}, const QStringList& choices = {}) {
    JSONObject p{{QStringLiteral("type"), "string"}};
    if (!description.isEmpty()) p.insert(QStringLiteral("description"), description);
    if (!choices.isEmpty()) {
        JSONArray values;
        for (const QString& c : choices)
            values.append(c);
        p.insert(QStringLiteral("enum"), values);
    }
    return p;
}

JSONValue schema(const JSONObject& properties, const QStringList& required) {
    JSONObject s{{QStringLiteral("type"), "object"}, {QStringLiteral("properties"), properties}};
    if (!required.isEmpty()) {
        JSONArray names;
        for (const QString& r : required)
            names.append(r);
        s.insert(QStringLiteral("required"), names);
    }
    return s;
}

// An Echo request proposed: the shared answer, or the refusal's sentence alone.
QCoro::Task<QString> proposed(HomeService& home, JSONObject request) {
    std::optional<Proposal> made;
    QString failure;
    try {
        made = co_await home.proposeAlexa(request);
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    if (!made) co_return failure;
    co_return QStringLiteral("Proposed: ") + made->description + waiting;
}

} // namespace

VoiceHome::VoiceHome(HomeService& home) : home_(home) {}

QCoro::Task<QString> VoiceHome::listDevices() {
    const std::shared_ptr<SmartHome> engine = home_.smartHome();
    const std::shared_ptr<HomeAdapter> adapter = engine->sharedAdapter();
    const QList<Device> devices = co_await adapter->listDevices();
    if (devices.isEmpty()) co_return QStringLiteral("No devices found.");
    QStringList pieces;
    for (const Device& d : devices)
        pieces.append(d.name + QStringLiteral(" (") + d.room + QStringLiteral("): ") + HomeService::formatState(d));
    co_return pieces.join(QStringLiteral(". "));
}

QCoro::Task<QString> VoiceHome::setDevice(JSONObject args) {
    const QString wanted = textArg(args, "device");
    if (wanted.isEmpty()) co_return QStringLiteral("Which device did you mean?");
    const std::shared_ptr<SmartHome> engine = home_.smartHome();
    const std::shared_ptr<HomeAdapter> adapter = engine->sharedAdapter();
    const QList<Device> devices = co_await adapter->listDevices();
    const std::optional<Device> device = HomeMatch::device(wanted, devices);
    if (!device) co_return QStringLiteral("Pindle could not find a device matching ") + quoted(wanted) + u'.';
    if (device->kind == DeviceKind::sensor)
        co_return device->name + QStringLiteral(" is a read-only sensor and cannot be changed.");
    const JSONValue value = args.value(QStringLiteral("value"));
    CommandAction action = textArg(args, "state") == QLatin1String("off") ? CommandAction::turnOff : CommandAction::turnOn;
    std::optional<JSONObject> params;
    if (value.number() && device->kind == DeviceKind::climate) {
        action = CommandAction::setTemperature;
        params = JSONObject{{QStringLiteral("temperature"), value}};
    } else if (value.number() && device->kind == DeviceKind::light) {
        action = CommandAction::setBrightness;
        params = JSONObject{{QStringLiteral("brightness"), value}};
    } else if (value.string() && device->kind == DeviceKind::fan) {
        action = CommandAction::setSpeed;
        params = JSONObject{{QStringLiteral("speed"), value}}; // as sent, not trimmed
    }
    const QString id = device->id;
    std::optional<Proposal> made;
    QString failure;
    try {
        made = co_await home_.proposeCommand(id, action, params);
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    if (!made) co_return QStringLiteral("Could not propose that change: ") + failure;
    co_return QStringLiteral("Proposed: ") + made->description + waiting;
}

QCoro::Task<QString> VoiceHome::runScene(JSONObject args) {
    const QString name = textArg(args, "name");
    std::optional<Proposal> made;
    try {
        made = co_await home_.proposeScene(name);
    } catch (...) {
    }
    if (!made) co_return QStringLiteral("Pindle could not find a scene called ") + quoted(name) + u'.';
    const qsizetype steps = made->steps ? made->steps->size() : 0;
    co_return QStringLiteral("Proposed scene ") + made->sceneName.value_or(name) + QStringLiteral(": ") +
        QString::number(steps) + QStringLiteral(" device") + (steps == 1 ? QString() : QStringLiteral("s")) +
        QStringLiteral(" to change") + waiting;
}

QCoro::Task<QString> VoiceHome::alexaSay(JSONObject args) {
    const AlexaView view = co_await home_.alexaView();
    if (view.state != AlexaState::ready || view.devices.isEmpty()) co_return view.message;
    EchoDevice echo = view.devices.first();
    const QString wanted = textArg(args, "device").toLower();
    if (!wanted.isEmpty())
        for (const EchoDevice& e : view.devices)
            if ((e.name + u' ' + e.room).toLower().contains(wanted)) {
                echo = e;
                break;
            }
    const bool speak = args.value(QStringLiteral("announce")) == JSONValue(false);
    const JSONObject request{{QStringLiteral("kind"), speak ? "speak" : "announce"},
                             {QStringLiteral("deviceId"), echo.id},
                             {QStringLiteral("message"), textArg(args, "message")}};
    co_return co_await proposed(home_, request);
}

QCoro::Task<QString> VoiceHome::alexaRoutine(JSONObject args) {
    const AlexaView view = co_await home_.alexaView();
    if (view.state != AlexaState::ready) co_return view.message;
    const QString name = textArg(args, "name");
    std::optional<JSONObject> request;
    if (!name.isEmpty())
        for (const AlexaRoutine& r : view.routines)
            if (r.name.toLower().contains(name.toLower())) {
                request = JSONObject{{QStringLiteral("kind"), "routine"}, {QStringLiteral("routineId"), r.id}};
                break;
            }
    if (!request && view.routinesByName)
        for (const EchoDevice& e : view.devices)
            if (e.via == AlexaIntegration::alexaMedia) {
                request = JSONObject{{QStringLiteral("kind"), "routine_named"},
                                     {QStringLiteral("deviceId"), e.id},
                                     {QStringLiteral("name"), name}};
                break;
            }
    if (!request) co_return QStringLiteral("Home Assistant has no Alexa routine called ") + quoted(name) + u'.';
    const JSONObject asked = *request;
    co_return co_await proposed(home_, asked);
}

QCoro::Task<QString> VoiceHome::readSensor(JSONObject args) {
    const QString name = textArg(args, "name");
    const QString wanted = name.isEmpty() ? QStringLiteral("temperature") : name;
    const std::shared_ptr<SmartHome> engine = home_.smartHome();
    const std::shared_ptr<HomeAdapter> adapter = engine->sharedAdapter();
    const QList<Device> devices = co_await adapter->listDevices();
    const std::optional<Device> device = HomeMatch::device(wanted, devices);
    if (!device || device->kind != DeviceKind::sensor)
        co_return QStringLiteral("Pindle could not find a sensor matching ") + quoted(name) + u'.';
    co_return device->name + QStringLiteral(" is ") + HomeService::formatState(*device) + u'.';
}

const QList<HomeTools::Tool>& HomeTools::all() {
    static const QList<Tool> tools{
        {QStringLiteral("list_devices"),
         QStringLiteral("List every smart-home device Pindle can see, with its room and current state. A read, never "
                        "needs approval."),
         schema({}, {}), QStringLiteral("Checking the home"),
         [](HomeHost& h, JSONObject) { return h.listDevices(); }},
        {QStringLiteral("set_device"),
         QStringLiteral("Propose changing a device (a light, the AC, the fan, the geyser, the TV). Every physical change "
                        "needs the user's approval in the Home card before it actually happens, so this reports the "
                        "proposed change, not a confirmed one."),
         schema({{QStringLiteral("device"),
                  stringProperty(QStringLiteral("Which device, e.g. \"the geyser\" or \"the bedroom lights\"."))},
                 {QStringLiteral("state"), stringProperty(QStringLiteral("Turn the device on or off."),
                                                          {QStringLiteral("on"), QStringLiteral("off")})},
                 {QStringLiteral("value"),
                  JSONObject{{QStringLiteral("type"), JSONValue::array({"number", "string"})},
                             {QStringLiteral("description"),
                              "Optional. A number for a light's brightness percent or the AC's target temperature in "
                              "Celsius; \"low\"/\"medium\"/\"high\" for the fan speed."}}}},
                {QStringLiteral("device")}),
         QStringLiteral("Proposing a change"), [](HomeHost& h, JSONObject a) { return h.setDevice(std::move(a)); }},
        {QStringLiteral("run_scene"),
         QStringLiteral("Propose one of the built-in scenes: \"wake up\", \"leaving\", \"movie\", or \"good night\"."),
         schema({{QStringLiteral("name"), stringProperty({}, {QStringLiteral("wake up"), QStringLiteral("leaving"),
                                                             QStringLiteral("movie"), QStringLiteral("good night")})}},
                {QStringLiteral("name")}),
         QStringLiteral("Setting up a scene"), [](HomeHost& h, JSONObject a) { return h.runScene(std::move(a)); }},
        {QStringLiteral("alexa_say"),
         QStringLiteral("Propose that an Echo speaks or announces a sentence, through the Alexa integration in Home "
                        "Assistant. Needs approval in the Home card, like every change to the house."),
         schema({{QStringLiteral("message"), stringProperty(QStringLiteral("What Alexa should say."))},
                 {QStringLiteral("device"), stringProperty(QStringLiteral("Which Echo, e.g. \"kitchen\". Optional."))},
                 {QStringLiteral("announce"),
                  JSONObject{{QStringLiteral("type"), "boolean"},
                             {QStringLiteral("description"),
                              "True for an announcement with the chime, false to just speak."}}}},
                {QStringLiteral("message")}),
         QStringLiteral("Asking Alexa"), [](HomeHost& h, JSONObject a) { return h.alexaSay(std::move(a)); }},
        {QStringLiteral("alexa_routine"),
         QStringLiteral("Propose running one of the Alexa routines Home Assistant can see, by name. Needs approval in "
                        "the Home card."),
         schema({{QStringLiteral("name"), stringProperty()}}, {QStringLiteral("name")}),
         QStringLiteral("Finding the routine"), [](HomeHost& h, JSONObject a) { return h.alexaRoutine(std::move(a)); }},
        {QStringLiteral("read_sensor"),
         QStringLiteral("Read a sensor, e.g. \"bedroom temperature\" or \"water heater temperature\". A read, never "
                        "needs approval."),
         schema({{QStringLiteral("name"), stringProperty()}}, {QStringLiteral("name")}),
         QStringLiteral("Reading a sensor"), [](HomeHost& h, JSONObject a) { return h.readSensor(std::move(a)); }},
    };
    return tools;
}

} // namespace vetra
