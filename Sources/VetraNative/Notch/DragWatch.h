#pragma once

#include "VetraNative/Platform/FileDrags.h"

#include <functional>
#include <memory>
#include <optional>
#include <QPointF>

namespace vetra {

// Tells the notch of file drags anywhere on the desktop. Each drag is asked once whether it
// carries files; until the answer comes its points are only remembered, a drag of anything
// else is ignored until its button goes up, and a file drag's every point reaches `onMove`
// and its release `onEnd`. Main thread only.
class DragWatch {
public:
    explicit DragWatch(std::unique_ptr<DragFeed> feed);
    ~DragWatch();

    std::function<void(QPointF)> onMove;
    std::function<void()> onEnd;

    // Starts the feed once; later calls do nothing.
    void start();
    bool started() const { return started_; }
    // The current drag is known to carry files, or known not to.
    bool files() const { return files_; }
    bool notFiles() const { return notFiles_; }

private:
    void began();
    void moved(QPoint at);
    void released();

    bool started_ = false;
    bool live_ = false;
    bool files_ = false;
    bool notFiles_ = false;
    int drag_ = 0;
    std::optional<QPoint> last_;
    // Last, so it goes first: nothing it tells can reach a half-destroyed watch.
    std::unique_ptr<DragFeed> feed_;
};

} // namespace vetra
