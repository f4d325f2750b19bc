#pragma once

#include "VetraNative/Notch/IslandView.h"
#include "VetraNative/Notch/PillPreviewPlayer.h"

#include <functional>

namespace vetra {

class NotchController;

// The settings previews on the running notch: the preview player over the controller and the
// island it drives. Owned by the controller and made at its first preview. Main thread only.
class NotchPreviews final : public PillPreviewHost {
public:
    NotchPreviews(NotchController& notch, std::function<double()> now);

    void preview(PillPreview::Setting setting) { player_.preview(setting); }
    PillPreviewPlayer& player() { return player_; }

    // The headphones line the sample peek shows.
    static IslandView::PeekLine sampleLine();

    bool hasIsland() const override;
    IslandMode mode() const override;
    void setOffDesktop(bool off) override;
    void expand() override;
    void collapse() override;
    void rest() override;
    bool realPeekShowing() const override;
    void setDemo(const std::optional<PillPreview::Demo>& demo) override;
    bool awayArmed() const override;
    bool awayTucked() const override;
    void setIslandAway(bool armed, bool tucked) override;
    void showSamplePeek() override;

private:
    NotchController& notch_;
    PillPreviewPlayer player_;
};

} // namespace vetra
