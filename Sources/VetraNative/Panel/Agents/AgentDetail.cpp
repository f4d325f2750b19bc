#include "VetraNative/Panel/Agents/AgentDetail.h"

#include "VetraCore/Support/Text.h"

#include "VetraCore/AgentsScreen/SessionLook.h"
#include "VetraCore/Panel/Ago.h"
#include "VetraCore/Panel/PanelModel.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Presence/PresenceWords.h"
#include "VetraNative/Panel/PlainFaces.h"
#include "VetraNative/Panel/Agents/AgentAsk.h"
#include "VetraNative/Panel/Agents/AgentMascot.h"
#include "VetraNative/Panel/Agents/AgentMotion.h"
#include "VetraNative/Panel/Agents/AgentParts.h"
#include "VetraNative/Panel/Agents/AgentTimeline.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/IconViews.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

namespace vetra {

namespace {

// The brand line and the folder beside the face.
class Identity : public QWidget {
public:
    explicit Identity(QWidget* parent) : QWidget(parent) { setFixedHeight(52); }
    void set(const LiveSession& s) {
        session_ = s;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeName scheme = ThemeController::scheme();
        const QColor muted = TokenStyle::resolved(QStringLiteral("muted-deep"), scheme);
        BrandMarks::paint(p, QRectF(0, 2, 13, 13), SessionLook::brand(session_), TokenStyle{QStringLiteral("ink")},
                          scheme);
        QString brand = productName(session_.agent);
        if (session_.model) brand += QStringLiteral(" · ") + *session_.model;
        const QFont bf = Theme::font(Theme::Face::text, 12, 600);
        p.setFont(bf);
        p.setPen(muted);
        p.drawText(QRectF(18, 0, width() - 18, 17), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(bf).elidedText(brand, Qt::ElideRight, width() - 18));
        // The folder shrinks to 75 % before it is cut.
        const QFont ff = folderFont();
        p.setFont(ff);
        p.setPen(TokenStyle::resolved(QStringLiteral("ink"), scheme));
        p.drawText(QRectF(0, 19, width(), 33), Qt::AlignLeft | Qt::AlignVCenter, shownFolder(ff));
    }

public:
    // The folder as drawn: the agent's words as every view draws them, revealed and held left
    // to right, shrunk to 75 % before it is cut.
    QString shownFolder() const { return shownFolder(folderFont()); }

private:
    QString folder() const { return Text::leftToRight(session_.folder); }
    QFont folderFont() const {
        QFont ff = Theme::font(Theme::Face::display, 24, 600);
        ff.setLetterSpacing(QFont::AbsoluteSpacing, -0.72 * spec(Theme::skin()).fonts.tracking);
        const double w = QFontMetricsF(ff).horizontalAdvance(folder());
        if (w > width()) ff.setPointSizeF(ff.pointSizeF() * std::max(0.75, width() / w));
        return ff;
    }
    QString shownFolder(const QFont& ff) const { return QFontMetricsF(ff).elidedText(folder(), Qt::ElideRight, width()); }

private:
    LiveSession session_;
};

} // namespace

QString AgentDetail::shownFolder() const {
    const auto* identity = findChild<QWidget*>(QStringLiteral("identity"));
    return identity ? static_cast<const Identity*>(identity)->shownFolder() : QString();
}

QString AgentDetail::backLabel(const PanelModel& model) {
    const auto button = model.backButton();
    return button ? button->label : QStringLiteral("All agents");
}

AgentDetail::AgentDetail(const LiveSession& session, PanelModel& model, ApprovalService* approvals, TileContext& ctx,
                         std::function<double()> now, QWidget* parent, NotchHideStore* hides)
    : QWidget(parent), session_(session), model_(model), ctx_(ctx), now_(std::move(now)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(28);

    auto* side = new QWidget(this);
    side->setFixedWidth(232);
    auto* col = new QVBoxLayout(side);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    back_ = new PindleButton(backLabel(model_), QStringLiteral("chevron.left"), PindleButton::Kind::ghost, true,
                             [this] { goBack(); }, side);
    auto* backRow = new QHBoxLayout;
    backRow->setContentsMargins(-10, 0, 0, 0);
    backRow->addWidget(back_);
    backRow->addStretch(1);
    col->addLayout(backRow);
    // The face's widget reaches above its square, room for its hop: the row starts as much
    // higher, in the space under the back button, and the words beside the square stay
    // centred on it.
    const int room = int(std::ceil(MascotStage::hopRoom(64)));
    col->addSpacing(std::max(0, 10 - room));
    auto* idRow = new QHBoxLayout;
    idRow->setSpacing(12);
    face_ = new AgentFace(session_, 64, ctx_, side, room);
    idRow->addWidget(face_, 0, Qt::AlignVCenter);
    auto* identity = new Identity(side);
    identity->set(session_);
    auto* beside = new QVBoxLayout;
    beside->setContentsMargins(0, room, 0, 0);
    beside->addWidget(identity, 0, Qt::AlignVCenter);
    idRow->addLayout(beside, 1);
    col->addLayout(idRow);
    col->addSpacing(12);
    chip_ = new StateChip(session_, true, ctx_, side);
    col->addWidget(chip_, 0, Qt::AlignLeft);
    hidden_ = new HiddenFromNotch(session_.id, hides, side);
    col->addSpacing(hidden_->isHidden() ? 0 : 8);
    col->addWidget(hidden_, 0, Qt::AlignLeft);
    col->addSpacing(18);
    auto* figures = new QHBoxLayout;
    figures->setSpacing(8);
    for (int i = 0; i < 3; ++i) {
        stats_.append(new Stat(QString(), QString(), side));
        figures->addWidget(stats_.last(), 1);
    }
    col->addLayout(figures);
    changed_ = new QWidget(side);
    auto* cv = new QVBoxLayout(changed_);
    cv->setContentsMargins(0, 16, 0, 0);
    cv->setSpacing(4);
    changedHeading_ = new Paragraph(QString(), Theme::font(Theme::Face::text, 12, 600), QStringLiteral("muted-deep"),
                                    0, changed_);
    changedNames_ = new Paragraph(QString(), Theme::font(Theme::Face::mono, 13, 500), QStringLiteral("ink"), 0,
                                  changed_);
    changedNames_->setMaxLines(2);
    cv->addWidget(changedHeading_);
    cv->addWidget(changedNames_);
    col->addWidget(changed_);
    col->addSpacing(18);
    primaryBox_ = new QWidget(side);
    auto* pb = new QHBoxLayout(primaryBox_);
    pb->setContentsMargins(0, 0, 0, 0);
    pb->addStretch(1);
    col->addWidget(primaryBox_);
    col->addStretch(1);
    row->addWidget(side, 0, Qt::AlignTop);
    identity->setObjectName(QStringLiteral("identity"));

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* inner = new QWidget;
    inner->setAutoFillBackground(false);
    auto* iv = new QVBoxLayout(inner);
    iv->setContentsMargins(0, 0, 4, 12);
    iv->setSpacing(16);
    ask_ = new AgentAsk(session_, model_, approvals, ctx_, inner);
    timeline_ = new AgentTimeline(session_, now_, inner);
    iv->addWidget(ask_);
    iv->addWidget(timeline_);
    iv->addStretch(1);
    scroll_->setWidget(inner);
    inner->setAutoFillBackground(false); // setWidget turns it on
    row->addWidget(scroll_, 1);

    connect(&model_, &PanelModel::originsChanged, this, [this] { back_->setText(backLabel(model_)); });
    refresh();
}

void AgentDetail::setSession(const LiveSession& session) {
    if (session == session_) return;
    session_ = session;
    refresh();
    ask_->setSession(session_);
    timeline_->setSession(session_);
}

QString AgentDetail::changedHeading() const { return changed_->isHidden() ? QString() : changedHeading_->text(); }
QString AgentDetail::changedNames() const { return changed_->isHidden() ? QString() : changedNames_->text(); }

void AgentDetail::refresh() {
    TileEnvironment::setInk(this, TokenStyle{toneOf(session_).ink});
    back_->setText(backLabel(model_));
    back_->setAccessibleName(back_->text());
    back_->updateGeometry();
    face_->setSession(session_);
    if (auto* identity = findChild<QWidget*>(QStringLiteral("identity"))) static_cast<Identity*>(identity)->set(session_);
    chip_->setSession(session_);
    hidden_->setId(session_.id);
    stats_[0]->set(Ago::tokens(session_.tokens), QStringLiteral("tokens"));
    stats_[1]->set(QString::number(session_.turns), session_.turns == 1 ? QStringLiteral("turn") : QStringLiteral("turns"));
    stats_[2]->set(session_.startedAt > 0 ? Ago::text(session_.startedAt, now_()) : QStringLiteral("–"),
                   QStringLiteral("running"));
    const QStringList files = PresenceWords::changedFiles(session_.tail);
    changed_->setVisible(!files.isEmpty());
    changedHeading_->setText(AgentsLayout::changedHeading(int(files.size())));
    changedNames_->setText(AgentsLayout::changedNames(files));
    const bool live = session_.pid || SessionLook::opensInCursor(session_);
    const QString title = live ? QStringLiteral("Show in ") + SessionLook::hostName(session_) : QStringLiteral("Resume");
    if (title != primaryTitle_) {
        primaryTitle_ = title;
        delete primary_;
        primary_ = new PindleButton(title, live ? QStringLiteral("macwindow") : QStringLiteral("play.fill"),
                                    PindleButton::Kind::primary, false,
                                    [this] {
                                        model_.askTerminal(session_);
                                    },
                                    primaryBox_);
        static_cast<QHBoxLayout*>(primaryBox_->layout())->insertWidget(0, primary_);
    }
}

void AgentDetail::goBack() {
    if (!model_.back(true)) model_.setSelected(std::nullopt);
}

void AgentDetail::paintEvent(QPaintEvent*) {}

} // namespace vetra
