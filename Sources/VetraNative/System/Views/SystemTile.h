#pragma once

#include "VetraCore/Panel/Tile.h"
#include "VetraCore/System/Devices.h"
#include "VetraCore/System/Power.h"

#include <memory>
#include <optional>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace vetra {

class DevicesService;
class FocusService;
class PowerService;

// A drawn battery: the level fill in green, amber (11-20%) or pink (10% and less), and a
// bolt while plugged in.
class BatteryGlyph : public QWidget {
    Q_OBJECT
public:
    BatteryGlyph(int percent, bool plugged, double width, double height, QWidget* parent = nullptr);
    void set(int percent, bool plugged);
    // The fill's token and fraction for a level.
    static QString fillToken(int percent, bool plugged);
    static double fillFraction(int percent);
    // The fill's width inside a body of `width` (the inset area is 5 points in).
    static double fillWidth(int percent, double width);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int percent_;
    bool plugged_;
    double w_;
    double h_;
};

// A ring of a device's lowest level with the number in the middle.
class LevelRing : public QWidget {
    Q_OBJECT
public:
    LevelRing(int percent, double size, QWidget* parent = nullptr);
    static QString levelToken(int percent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int percent_;
    double size_;
};

// One device: its symbol, name, levels and a ring of its lowest level.
class DeviceRow : public QWidget {
    Q_OBJECT
public:
    explicit DeviceRow(const DeviceBattery& device, QWidget* parent = nullptr);
    static QString symbolFor(const DeviceBattery& device);
    QString summaryText() const { return summary_; }
    bool hasRing() const { return ring_ != nullptr; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString symbol_;
    QString summary_;
    LevelRing* ring_ = nullptr;
};

// The system tile's body: the battery hero, the do-not-disturb row and the device rows,
// rebuilt whenever one of the services changes.
class SystemBody : public QWidget {
    Q_OBJECT
public:
    SystemBody(PowerService& power, DevicesService& devices, FocusService& focus, QWidget* parent = nullptr);
    // What is on show (for tests and the accessibility tree).
    QString heroText() const;
    QString focusText() const;
    QStringList deviceNames() const;
    bool showsDevices() const { return devicesShown_; }
    bool showsAllow() const;

private:
    void rebuild();

    PowerService& power_;
    DevicesService& devices_;
    FocusService& focus_;
    QVBoxLayout* column_;
    QWidget* content_ = nullptr;
    QString hero_;
    QString focusLine_;
    QStringList names_;
    bool devicesShown_ = false;
    bool allow_ = false;
};

// The panel's tile about this machine: battery, do not disturb and device batteries.
class SystemTile : public Tile {
public:
    // The three services outlive the tile.
    SystemTile(PowerService& power, DevicesService& devices, FocusService& focus);
    static std::shared_ptr<Tile> make(PowerService& power, DevicesService& devices, FocusService& focus);

    const TileSpec& spec() const override { return spec_; }
    QWidget* body(TileContext& ctx) override;
    // Re-reads the devices when the list is missing or more than 300 s old, and the focus.
    void panelOpened(TileContext& ctx) override;
    PowerService& power() const { return power_; }
    DevicesService& devices() const { return devices_; }
    FocusService& focus() const { return focus_; }

private:
    TileSpec spec_;
    PowerService& power_;
    DevicesService& devices_;
    FocusService& focus_;
};

} // namespace vetra
