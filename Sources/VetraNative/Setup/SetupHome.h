#pragma once

#include "VetraCore/Setup/SetupPages.h"
#include "VetraCore/Support/Subscription.h"
#include "VetraNative/Setup/SetupModel.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace vetra {

class KitTween;
class SetupNav;

// The setup window's home: a sidebar of the thirteen pages in three sections with their
// statuses, a hairline, and the chosen page under its head in a scrolling area. A new page
// is built from scratch (its own state starts fresh) and opens scrolled to the top. Escape
// closes an open row. Main thread only.
class SetupHome : public QWidget {
    Q_OBJECT
public:
    SetupHome(SetupModel& model, SetupNav& nav, QWidget* parent = nullptr);
    ~SetupHome() override;

    // What the statuses read of the running services; the shared services unless a test
    // gives its own. Asked again whenever one of them changes.
    static std::function<Setup::StatusInputs(const SetupModel&)> statusInputs;
    // Builds the body of a page; the pages of this build unless a test gives its own.
    static QWidget* makePage(Setup::Page page, SetupNav& nav, SetupModel& model, QWidget* parent);

    Setup::PageStatus status(Setup::Page page) const;
    QWidget* body() const { return body_; }
    QScrollArea* scroll() const { return scroll_; }
    // How far the new page's entrance has come (1 at rest).
    double entrance() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent*) override;

private:
    void showPage();
    void refreshStatus();

    SetupModel& model_;
    SetupNav& nav_;
    QWidget* sidebar_;
    QScrollArea* scroll_;
    QPointer<QWidget> column_;
    QPointer<QWidget> head_;
    QPointer<QWidget> veil_;
    QPointer<QWidget> body_;
    QString shownPage_;
    KitTween* enter_ = nullptr;
    QList<QMetaObject::Connection> watches_;
    Subscription clipboardWatch_;
    bool statusQueued_ = false;
};

} // namespace vetra
