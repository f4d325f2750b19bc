#include "VetraNative/Setup/HookQuestion.h"

#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Theme/WidgetLook.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>

namespace vetra::HookQuestion {

Dialog build(const ApproveSetup::Question& q) {
    Dialog d;
    d.box = std::make_unique<QMessageBox>();
    QMessageBox& box = *d.box;
    WidgetLook::follow(&box);
    // The app's own mark, not the platform style's question bubble.
    const QIcon mark = QApplication::windowIcon();
    if (!mark.isNull()) box.setIconPixmap(mark.pixmap(48, 48));
    box.setText(q.title);
    box.setInformativeText(q.body);
    d.add = box.addButton(q.accept, QMessageBox::AcceptRole);
    d.cancel = box.addButton(q.cancel, QMessageBox::RejectRole);
    kitButton(d.add, PindleButton::Kind::primary, false);
    kitButton(d.cancel, PindleButton::Kind::soft, false);
    box.setDefaultButton(d.add);
    box.setEscapeButton(d.cancel);
    return d;
}

bool ask(const ApproveSetup::Question& q) {
    Dialog d = build(q);
    d.box->exec();
    return d.box->clickedButton() == d.add;
}

} // namespace vetra::HookQuestion
