#pragma once

#include "VetraNative/Approve/ApproveSetup.h"

#include <memory>

class QMessageBox;
class QPushButton;

namespace vetra {

// The question asked before the approval hook goes into an agent's settings: a dialog of
// its own window in the theme's colours with the kit's buttons. Enter takes the focused
// button, the add button at first; Escape declines. Main thread only.
namespace HookQuestion {

struct Dialog {
    std::unique_ptr<QMessageBox> box;
    QPushButton* add = nullptr;
    QPushButton* cancel = nullptr;
};

Dialog build(const ApproveSetup::Question& question);
// Shows the question modally; true only when the add button was chosen.
bool ask(const ApproveSetup::Question& question);

} // namespace HookQuestion

} // namespace vetra
