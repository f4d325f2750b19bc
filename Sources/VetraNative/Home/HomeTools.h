#pragma once

#include "VetraCore/Support/JSONValue.h"

#include <QList>
#include <QString>

#include <functional>
#include <qcoro/qcorotask.h>

namespace vetra {

class HomeService;

// What the spoken assistant may do with the home: two reads and four proposals, each answering
// in a sentence or two. No tool changes anything itself: a proposal waits for the user's
// approval in the Home card or on the notch. A tool that cannot read the home throws, and the
// assistant's registry words that failure.
class HomeHost {
public:
    virtual ~HomeHost() = default;
    virtual QCoro::Task<QString> listDevices() = 0;               // "list_devices"
    virtual QCoro::Task<QString> setDevice(JSONObject args) = 0;  // "set_device"
    virtual QCoro::Task<QString> runScene(JSONObject args) = 0;   // "run_scene"
    virtual QCoro::Task<QString> alexaSay(JSONObject args) = 0;   // "alexa_say"
    virtual QCoro::Task<QString> alexaRoutine(JSONObject args) = 0; // "alexa_routine"
    virtual QCoro::Task<QString> readSensor(JSONObject args) = 0; // "read_sensor"
};

// The host over the home service.
class VoiceHome : public HomeHost {
public:
    explicit VoiceHome(HomeService& home);

    QCoro::Task<QString> listDevices() override;
    QCoro::Task<QString> setDevice(JSONObject args) override;
    QCoro::Task<QString> runScene(JSONObject args) override;
    QCoro::Task<QString> alexaSay(JSONObject args) override;
    QCoro::Task<QString> alexaRoutine(JSONObject args) override;
    QCoro::Task<QString> readSensor(JSONObject args) override;

private:
    HomeService& home_;
};

namespace HomeTools {

// One tool as the assistant's registry takes it: its definition for the model, the label shown
// while it runs, and how it runs over a host.
struct Tool {
    QString name;
    QString description;
    JSONValue inputSchema;
    QString label;
    std::function<QCoro::Task<QString>(HomeHost& host, JSONObject args)> run;
};

// The six home tools, in the order they are registered (after the catalog's own).
const QList<Tool>& all();

} // namespace HomeTools

} // namespace vetra
