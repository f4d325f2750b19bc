#pragma once

namespace vetra {

// Answers a backward sideways swipe over the open panel: true when it took the panel back one
// place. The panel model answers it; the panel window's wheel router asks. Main thread only.
class SwipeBack {
public:
    virtual ~SwipeBack() = default;
    virtual bool swipeBack() = 0;
};

} // namespace vetra
