#pragma once

#include "VetraCore/Notch/NotchLayout.h"
#include "VetraCore/Notch/PillPreview.h"

#include <functional>
#include <optional>
#include <QObject>
#include <QTimer>

namespace vetra {

// What the preview needs of the notch controller and its island view.
class PillPreviewHost {
public:
    virtual ~PillPreviewHost() = default;
    virtual bool hasIsland() const = 0;
    virtual IslandMode mode() const = 0;
    virtual void setOffDesktop(bool off) = 0;
    virtual void expand() = 0;
    virtual void collapse() = 0;
    // Back to the resting island (the controller's rest rule).
    virtual void rest() = 0;
    // A real peek holds the island (the controller's current peek id is set).
    virtual bool realPeekShowing() const = 0;
    // Sample contents on the pill, or the real ones again for none.
    virtual void setDemo(const std::optional<PillPreview::Demo>& demo) = 0;
    // The out-of-the-way state: whether it has a reason and whether it tucks the pill.
    virtual bool awayArmed() const = 0;
    virtual bool awayTucked() const = 0;
    // The island view's flags: a changed tucked flag recomputes the rest shape, an unchanged one
    // only rechecks the bare-housing pointer watch.
    virtual void setIslandAway(bool armed, bool tucked) = 0;
    // Puts up the sample headphones peek ("AirPods Pro") and moves the island to peek.
    virtual void showSamplePeek() = 0;
};

// Plays a setting's preview script on the real notch and undoes it at the end.
class PillPreviewPlayer : public QObject {
    Q_OBJECT
public:
    explicit PillPreviewPlayer(PillPreviewHost& host, std::function<double()> now = {},
                               QObject* parent = nullptr);

    void preview(PillPreview::Setting setting);
    // Plays the step due now (at `now`, or the clock's reading) and arms the next one.
    void stepPreview();
    void stepPreview(double now);
    void applyDemo(const std::optional<PillPreview::Demo>& demo);
    void endPreview();

    const std::optional<PillPreview::Run>& run() const { return run_; }
    std::optional<int> pendingMs() const;
    bool previewPeek() const { return peek_; }
    bool previewReopen() const { return reopen_; }
    bool previewOpened() const { return opened_; }

private:
    PillPreviewHost& host_;
    std::function<double()> now_;
    std::optional<PillPreview::Run> run_;
    QTimer work_;
    bool peek_ = false;
    bool reopen_ = false;
    bool opened_ = false;
};

} // namespace vetra
