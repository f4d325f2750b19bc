#include "VetraNative/Setup/SetupHome.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Panel/TileRegistry.h"
#include "VetraCore/Setup/PermissionKinds.h"
#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Support/BuildInfo.h"
#include "VetraNative/Panel/Kit/KitTween.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Setup/AudioAccess.h"
#include "VetraNative/Setup/Permissions.h"
#include "VetraNative/Setup/SetupHomeKit.h"
#include "VetraNative/Setup/SetupPageViews.h"
#include "VetraNative/Setup/SetupNav.h"
#include "VetraNative/Shell/AppShortcuts.h"
#include "VetraNative/Shelf/ShelfHub.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"
#include "VetraNative/Wellbeing/WellbeingService.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace vetra {

namespace {

using Setup::Page;

// One page in the sidebar: its badge, its title, and its status trail (a count, or a dot
// that needs attention).
class NavItem : public QAbstractButton {
public:
    NavItem(Page page, QWidget* parent) : QAbstractButton(parent), page_(page) {
        setText(Setup::pageLook(page).title);
        setAccessibleName(text());
        setFixedHeight(36);
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("nav-") + Setup::rawValue(page));
    }
    Page page() const { return page_; }
    void setStatus(const Setup::PageStatus& status) {
        if (status == status_) return;
        status_ = status;
        // The dot is only painted, so the button itself says what it means to a reader.
        setAccessibleDescription(!status_.count && status_.attention ? QStringLiteral("Needs attention") : QString());
        update();
    }
    void setSelected(bool on) {
        if (on == selected_) return;
        selected_ = on;
        update();
    }
    QSize sizeHint() const override { return QSize(212, 36); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeName s = ThemeController::scheme();
        const Setup::PageLook look = Setup::pageLook(page_);
        // The badge.
        const QRectF badge(8, 5, 26, 26);
        QPainterPath box;
        box.addRoundedRect(badge, 0.3 * 26, 0.3 * 26);
        p.fillPath(box, TokenStyle::resolved(look.tone, s));
        const double g = 0.46 * 26;
        SymbolIcons::paint(p, QRectF(badge.center().x() - g / 2, badge.center().y() - g / 2, g, g), look.symbol,
                           TokenStyle::resolved(look.ink, s));
        // The trail.
        double right = width() - 8;
        if (status_.count) {
            QFont f = Theme::font(Theme::Face::text, 12, 600);
            const double w = QFontMetricsF(f).horizontalAdvance(*status_.count);
            p.setFont(f);
            p.setPen(TokenStyle::resolved(QStringLiteral("muted"), s));
            p.drawText(QRectF(right - w, 0, w + 1, height()), Qt::AlignVCenter | Qt::AlignRight, *status_.count);
            right -= w + 4;
        } else if (status_.attention) {
            p.setPen(Qt::NoPen);
            p.setBrush(TokenStyle::resolved(QStringLiteral("ink-pink"), s));
            p.drawEllipse(QRectF(right - 7, height() / 2.0 - 3.5, 7, 7));
            right -= 7 + 4;
        }
        const QFont tf = Theme::font(Theme::Face::text, 14, selected_ ? 600 : 500);
        const double x = badge.right() + 10;
        p.setFont(tf);
        p.setPen(TokenStyle::resolved(QStringLiteral("ink"), s));
        p.drawText(QRectF(x, 0, std::max(0.0, right - x), height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(tf).elidedText(text(), Qt::ElideRight, std::max(0.0, right - x)));
    }

private:
    Page page_;
    Setup::PageStatus status_;
    bool selected_ = false;
};

// The pages of the sidebar by section, with the selection highlight that slides from the old
// item to the new one.
class NavColumn : public QWidget {
public:
    NavColumn(SetupNav& nav, QWidget* parent) : QWidget(parent), nav_(nav) {
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(10, 0, 10, 0);
        v->setSpacing(0);
        for (const Setup::SidebarSection& section : Setup::sidebar()) {
            auto* label = new SetupText(section.title, Theme::Face::text, 12, 600, QStringLiteral("muted"), this);
            label->setContentsMargins(10, 14, 10, 4);
            v->addWidget(label);
            for (Page page : section.pages) {
                auto* item = new NavItem(page, this);
                SetupNav* n = &nav_;
                connect(item, &QAbstractButton::clicked, this, [n, page] { n->show(Setup::rawValue(page)); });
                items_.append(item);
                v->addWidget(item);
            }
        }
        v->addStretch(1);
        glide_ = new KitTween(this, -1);
    }

    void select(const QString& page, bool animate) {
        for (NavItem* item : items_) item->setSelected(Setup::rawValue(item->page()) == page);
        NavItem* chosen = item(page);
        if (!chosen) return;
        const double y = chosen->geometry().top();
        if (!animate || glide_->value() < 0 || !isVisible()) glide_->set(y);
        else glide_->animate(y, kitMotion(Motion::spring()));
        update();
    }

    NavItem* item(const QString& page) const {
        for (NavItem* i : items_)
            if (Setup::rawValue(i->page()) == page) return i;
        return nullptr;
    }
    const QList<NavItem*>& items() const { return items_; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (glide_->value() < 0) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double r = spec(Theme::skin()).radii.inner;
        QPainterPath hl;
        hl.addRoundedRect(QRectF(10, glide_->value(), width() - 20, 36), r, r);
        p.fillPath(hl, TokenStyle::resolved(QStringLiteral("wash-1"), ThemeController::scheme()));
    }
    void resizeEvent(QResizeEvent*) override {
        // Layout moved the items: the highlight follows without moving.
        if (NavItem* chosen = item(nav_.page())) glide_->set(chosen->geometry().top());
    }

private:
    SetupNav& nav_;
    QList<NavItem*> items_;
    KitTween* glide_;
};

// The fixed sidebar: the header with the mascot, the sections of pages, and the build line.
// The header and the build line keep their room at every height the window allows; the
// pages between them scroll when they do not fit.
class Sidebar : public QWidget {
public:
    Sidebar(SetupNav& nav, QWidget* parent) : QWidget(parent), nav_(nav) {
        setFixedWidth(232);
        setObjectName(QStringLiteral("sidebar"));
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 16);
        v->setSpacing(0);
        v->addSpacing(40);
        auto* head = new QWidget(this);
        head->setObjectName(QStringLiteral("sidebarHead"));
        auto* hh = new QHBoxLayout(head);
        hh->setContentsMargins(20, 0, 20, 12);
        hh->setSpacing(10);
        hh->addWidget(new SetupMascot(nav.mood(), 38, head));
        auto* words = new QVBoxLayout();
        words->setSpacing(0);
        auto* name = new SetupText(QStringLiteral("Pindle"), Theme::Face::display, 18, 700, QStringLiteral("ink"), head);
        name->setFont(setupTitleFont(18, 700, -0.36));
        name->setObjectName(QStringLiteral("sidebarName"));
        words->addWidget(name);
        auto* sub = new SetupText(QStringLiteral("Settings"), Theme::Face::text, 13, 400, QStringLiteral("muted"), head);
        sub->setObjectName(QStringLiteral("sidebarSub"));
        words->addWidget(sub);
        hh->addLayout(words, 1);
        head->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        v->addWidget(head);
        column_ = new NavColumn(nav, this);
        scroll_ = new QScrollArea(this);
        scroll_->setObjectName(QStringLiteral("sidebarPages"));
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->setWidgetResizable(true);
        scroll_->setWidget(column_);
        scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        SetupKit::styleScroll(scroll_, TokenStyle::resolved(QStringLiteral("muted"), ThemeController::scheme()), 4);
        scroll_->viewport()->setAutoFillBackground(false);
        column_->setAutoFillBackground(false);
        v->addWidget(scroll_, 1);
        v->addSpacing(12);
        auto* build = new SetupText(BuildInfo::line(), Theme::Face::mono, 12, 500, QStringLiteral("muted"), this);
        build->setContentsMargins(20, 0, 20, 0);
        build->setObjectName(QStringLiteral("buildLine"));
        build->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        v->addWidget(build);
    }

    void setStatuses(const std::function<Setup::PageStatus(Page)>& status) {
        for (NavItem* item : column_->items()) item->setStatus(status(item->page()));
    }

    void select(const QString& page, bool animate) {
        column_->select(page, animate);
        if (NavItem* chosen = column_->item(page)) scroll_->ensureWidgetVisible(chosen, 0, 0);
    }

    NavItem* item(const QString& page) const { return column_->item(page); }
    const QList<NavItem*>& items() const { return column_->items(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), TokenStyle::resolved(QStringLiteral("surface"), ThemeController::scheme()));
    }

private:
    SetupNav& nav_;
    NavColumn* column_;
    QScrollArea* scroll_;
};

// The page's head: its badge, title and blurb, and its status pill.
class PageHead : public QWidget {
public:
    PageHead(Page page, const Setup::PageStatus& status, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("pageHead"));
        const Setup::PageLook look = Setup::pageLook(page);
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(0, 52, 0, 8);
        h->setSpacing(16);
        h->addWidget(new PageBadge(page, 52, this), 0, Qt::AlignVCenter);
        auto* words = new QVBoxLayout();
        words->setSpacing(3);
        auto* title = new SetupText(look.title, Theme::Face::display, 24, 600, QStringLiteral("ink"), this);
        title->setFont(setupTitleFont(24, 600, -0.72));
        title->setObjectName(QStringLiteral("pageTitle"));
        words->addWidget(title);
        auto* blurb = new SetupText(look.blurb, Theme::Face::text, 13, 400, QStringLiteral("muted"), this, true);
        blurb->setObjectName(QStringLiteral("pageBlurb"));
        words->addWidget(blurb);
        h->addLayout(words, 1);
        h->addSpacing(12);
        pill_ = new TagPill(QString(), SetupKit::Tone::quiet, this);
        pill_->setObjectName(QStringLiteral("pagePill"));
        h->addWidget(pill_, 0, Qt::AlignVCenter);
        setStatus(status);
    }
    void setStatus(const Setup::PageStatus& status) {
        pill_->setVisible(status.pill.has_value());
        if (status.pill) pill_->set(status.pill->first, pillTone(status.pill->second));
    }

private:
    TagPill* pill_;
};

// The page area's backdrop: the pinstripes of the aqua look, the "ground" colour elsewhere.
void paintGround(QPainter& p, const QRect& rect) {
    p.fillRect(rect, TokenStyle::resolved(QStringLiteral("ground"), ThemeController::scheme()));
    if (spec(Theme::skin()).material != SkinSpec::Material::pinstripe) return;
    QColor stripe = TokenStyle::resolved(QStringLiteral("hairline"), ThemeController::scheme());
    stripe.setAlphaF(stripe.alphaF() * 0.5);
    for (int y = rect.top(); y < rect.bottom(); y += 4) p.fillRect(QRect(rect.left(), y, rect.width(), 2), stripe);
}

class PageArea : public QWidget {
public:
    explicit PageArea(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintGround(p, rect());
    }
};

// The ground laid over a page while it enters, at the opacity of its "veil" property.
class PageVeil : public QWidget {
public:
    explicit PageVeil(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setOpacity(std::clamp(property("veil").toDouble(), 0.0, 1.0));
        paintGround(p, rect());
    }
};

class HomeHairline : public QWidget {
public:
    explicit HomeHairline(QWidget* parent) : QWidget(parent) { setFixedWidth(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), TokenStyle::resolved(QStringLiteral("hairline"), ThemeController::scheme()));
    }
};

Setup::StatusInputs::Audio audioOf(AudioPermissionState state) {
    switch (state) {
    case AudioPermissionState::granted:
        return Setup::StatusInputs::Audio::granted;
    case AudioPermissionState::denied:
        return Setup::StatusInputs::Audio::denied;
    case AudioPermissionState::unavailable:
        return Setup::StatusInputs::Audio::unavailable;
    case AudioPermissionState::notAsked:
        return Setup::StatusInputs::Audio::notAsked;
    case AudioPermissionState::unknown:
        break;
    }
    return Setup::StatusInputs::Audio::unknown;
}

} // namespace

std::function<Setup::StatusInputs(const SetupModel&)> SetupHome::statusInputs = [](const SetupModel& m) {
    Setup::StatusInputs in;
    const Setup::PermissionStates& states = m.permissions().states();
    in.permissionsGranted = Setup::grantedCount(states);
    // Kinds this desktop cannot have are not counted as refused.
    in.permissionsTotal = 0;
    for (Setup::PermissionKind kind : Setup::allPermissionKinds())
        if (Setup::grantOf(states, kind) != Setup::PermissionGrant::unavailable) ++in.permissionsTotal;
    if (m.tiles) {
        in.tilesShown = m.tiles->tiles().size();
        in.tilesDefault = m.tiles->defaultOrder().size();
    }
    in.audio = audioOf(m.permissions().audio().state());
    in.wellbeingStarted = m.wellbeing && m.wellbeing->settings().started;
    for (const ShortcutView& v : AppShortcuts::shared().shown()) in.shortcuts.append(v.state);
    if (m.shelf) in.clipboardOn = m.shelf->clipboard().enabled();
    in.setup = Setup::State{m.connections(), m.facts()};
    if (m.truth()) in.truthSummary = m.truth()->summary;
    return in;
};

SetupHome::SetupHome(SetupModel& model, SetupNav& nav, QWidget* parent) : QWidget(parent), model_(model), nav_(nav) {
    setObjectName(QStringLiteral("setupHome"));
    setFocusPolicy(Qt::StrongFocus);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    auto* sidebar = new Sidebar(nav, this);
    sidebar_ = sidebar;
    h->addWidget(sidebar);
    h->addWidget(new HomeHairline(this));
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SetupKit::styleScroll(scroll_, TokenStyle::resolved(QStringLiteral("muted"), ThemeController::scheme()), 4);
    h->addWidget(scroll_, 1);
    enter_ = new KitTween(this, 1);
    QPointer<SetupHome> self(this);
    // The new page fades in from the ground (a veil over it clears) as it rises 6 points;
    // a veil rather than an opacity effect, since the page's own dimmed parts use effects
    // and effects do not nest.
    enter_->onFrame = [self] {
        if (!self || !self->column_) return;
        const double t = std::clamp(self->enter_->value(), 0.0, 1.0);
        if (self->column_->layout()) self->column_->layout()->setContentsMargins(44, int(std::round(6 * (1 - t))), 44, 44);
        if (self->veil_) {
            self->veil_->setGeometry(self->scroll_->widget() ? self->scroll_->widget()->rect() : QRect());
            self->veil_->setProperty("veil", 1 - t);
            self->veil_->setVisible(t < 1);
            self->veil_->update();
        }
    };
    // Escape folds an open row; with none open it does nothing.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (nav_.openRow()) nav_.setOpenRow(std::nullopt);
    });
    connect(&nav_, &SetupNav::changed, this, [this] {
        if (nav_.page() != shownPage_) showPage();
    });
    // Every source of a status redraws the trails and the head, once per turn.
    const auto queue = [self] {
        if (self) self->refreshStatus();
    };
    watches_ << connect(&model_, &SetupModel::changed, this, queue);
    watches_ << connect(&model_.permissions(), &Permissions::statesChanged, this, queue);
    if (model_.tiles) watches_ << connect(model_.tiles.data(), &TileRegistry::tilesChanged, this, queue);
    watches_ << connect(&model_.permissions().audio(), &AudioAccess::stateChanged, this, queue);
    if (model_.wellbeing)
        watches_ << connect(model_.wellbeing.data(), &WellbeingService::changed, this, queue);
    watches_ << connect(&AppShortcuts::shared(), &AppShortcuts::viewsChanged, this, queue);
    if (model_.shelf) clipboardWatch_ = model_.shelf->clipboard().addListener(queue);
    for (auto change : {&ThemeController::currentChanged, &ThemeController::skinChanged, &ThemeController::styleChanged})
        connect(&ThemeController::shared(), change, this, [this] { update(); });
    showPage();
}

SetupHome::~SetupHome() = default;

QWidget* SetupHome::makePage(Page page, SetupNav& nav, SetupModel& model, QWidget* parent) {
    SetupNav* n = &nav;
    switch (page) {
    case Page::general:
        return SetupPageViews::general(model, parent);
    case Page::permissions:
        return SetupPageViews::permissions(model.permissions(), parent);
    case Page::workspace:
        // Without a run's tiles there is nothing to arrange.
        if (!model.tiles) return new QWidget(parent);
        return SetupPageViews::workspace(*model.tiles, model.tiles->context(), parent);
    case Page::notch:
        return SetupPageViews::notch(model, parent);
    case Page::wellbeing:
        // Without a run's nudges there is nothing to set.
        if (!model.wellbeing) return new QWidget(parent);
        return SetupPageViews::wellbeing(*model.wellbeing, parent);
    case Page::shortcuts:
        return SetupPageViews::shortcuts(AppShortcuts::shared(), model.shortcutRecorder(), parent);
    case Page::clipboard:
        // Without a run's shelf there is no history to set.
        if (!model.shelf) return new QWidget(parent);
        return SetupPageViews::clipboard([n] { n->show(QStringLiteral("shortcuts")); }, model.shelf->clipboard(),
                                         parent);
    case Page::truth:
        return SetupPageViews::truth([n](const QString& focus) { n->focus(focus); }, model, parent);
    case Page::ai:
    case Page::agents:
    case Page::day:
    case Page::home:
    case Page::voice:
        if (const auto group = Setup::groupOf(page)) return SetupPageViews::group(*group, nav, model, parent);
        break;
    }
    return new QWidget(parent);
}

Setup::PageStatus SetupHome::status(Page page) const {
    return statusInputs ? Setup::pageStatus(page, statusInputs(model_)) : Setup::PageStatus{};
}

double SetupHome::entrance() const { return enter_->value(); }

void SetupHome::showPage() {
    const auto page = Setup::parsePage(nav_.page()).value_or(Page::general);
    const bool first = shownPage_.isEmpty();
    shownPage_ = Setup::rawValue(page);
    auto* sidebar = static_cast<Sidebar*>(sidebar_);
    sidebar->select(shownPage_, !first);
    // A new page replaces the old one whole, scrolled to the top.
    if (column_) {
        column_->hide();
        column_->deleteLater();
    }
    auto* area = new PageArea(scroll_);
    auto* outer = new QHBoxLayout(area);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    column_ = new QWidget(area);
    column_->setObjectName(QStringLiteral("pageColumn"));
    column_->setMaximumWidth(760 + 88);
    TileEnvironment::setInk(column_, TokenStyle{Setup::pageLook(page).ink});
    auto* v = new QVBoxLayout(column_);
    v->setContentsMargins(44, 0, 44, 44);
    v->setSpacing(0);
    head_ = new PageHead(page, status(page), column_);
    v->addWidget(head_);
    body_ = makePage(page, nav_, model_, column_);
    v->addWidget(body_);
    v->addStretch(1);
    // No alignment flags: an aligned item would be laid out at its size hint's width while
    // its height was worked out for the whole width, cutting off the lines that wrap.
    outer->addWidget(column_, 1);
    outer->addStretch(0);
    QWidget* old = scroll_->takeWidget();
    scroll_->setWidget(area);
    if (old) old->deleteLater();
    scroll_->verticalScrollBar()->setValue(0);
    veil_ = new PageVeil(area);
    veil_->setGeometry(area->rect());
    veil_->hide();
    const MotionCurve& curve = kitMotion(Motion::spring());
    if (first || curve.length() <= 0) {
        enter_->set(1);
    } else {
        veil_->setProperty("veil", 1.0);
        veil_->show();
        veil_->raise();
        enter_->set(0);
        enter_->animate(1, curve);
    }
    refreshStatus();
}

void SetupHome::refreshStatus() {
    if (statusQueued_) return;
    statusQueued_ = true;
    QPointer<SetupHome> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        self->statusQueued_ = false;
        auto* sidebar = static_cast<Sidebar*>(self->sidebar_);
        sidebar->setStatuses([&self](Page page) { return self->status(page); });
        if (self->head_)
            static_cast<PageHead*>(self->head_.data())
                ->setStatus(self->status(Setup::parsePage(self->shownPage_).value_or(Page::general)));
    });
}

void SetupHome::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape && nav_.openRow()) {
        nav_.setOpenRow(std::nullopt);
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void SetupHome::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintGround(p, rect());
}

} // namespace vetra
