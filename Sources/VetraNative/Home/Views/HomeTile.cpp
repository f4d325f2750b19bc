#include "VetraNative/Home/Views/HomeTile.h"

#include "VetraCore/Home/HomeCardRules.h"
#include "VetraCore/Home/HomeSimulator.h"
#include "VetraCore/Panel/TileCatalog.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraNative/Home/HomeService.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/Choice.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Panel/Agents/AgentMotion.h"
#include "VetraNative/Panel/Kit/KitShadow.h"
#include "VetraNative/Panel/Kit/KitTween.h"
#include "VetraNative/Panel/Kit/RollingDigits.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Home/Views/HomeCells.h"
#include "VetraNative/Panel/Tiles/LifeParts.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Panel/Tiles/TileScroll.h"
#include "VetraNative/Platform/UrlOpener.h"
#include "VetraNative/Shell/ShellActions.h"
#include "VetraNative/Theme/SymbolIcons.h"

#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace vetra {

namespace {

QString trimmedSpacesAndTabs(const QString& text) {
    qsizetype start = 0, end = text.size();
    const auto blank = [&](qsizetype i) { return text[i] == u' ' || text[i] == u'\t'; };
    while (start < end && blank(start))
        ++start;
    while (end > start && blank(end - 1))
        --end;
    return text.mid(start, end - start);
}

QLabel* homeLabel(const QString& text, const QFont& font, const QString& ink, QWidget* parent, bool wrap = false) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::ns(ink));
    label->setPalette(palette);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    return label;
}

QWidget* column(QWidget* parent, int spacing) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return box;
}

QVBoxLayout* columnOf(QWidget* box) { return static_cast<QVBoxLayout*>(box->layout()); }

// A painted capsule button: an optional leading symbol and a title.
class CapsuleButton : public QAbstractButton {
public:
    CapsuleButton(const QString& symbol, const QString& title, std::function<void()> run, QWidget* parent)
        : QAbstractButton(parent), symbol_(symbol), title_(title), press_(new PressStyle(this)) {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(title);
        setFixedHeight(28);
        connect(this, &QAbstractButton::clicked, this, [run = std::move(run)] {
            if (run) run();
        });
    }
    QSize sizeHint() const override {
        const QFontMetrics fm(Theme::font(Theme::Face::text, 13, 600));
        return QSize(12 + 9 + 5 + fm.horizontalAdvance(title_) + 12, 28);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeName scheme = tileScheme(this);
        press_->apply(p, rect());
        QPainterPath capsule;
        capsule.addRoundedRect(rect(), height() / 2.0, height() / 2.0);
        p.fillPath(capsule, Theme::ns(QStringLiteral("veil"), scheme));
        const QColor ink = Theme::ns(QStringLiteral("ink"), scheme);
        SymbolIcons::paint(p, QRectF(12, (height() - 9) / 2.0, 9, 9), symbol_, ink);
        p.setFont(Theme::font(Theme::Face::text, 13, 600));
        p.setPen(ink);
        p.drawText(QRectF(26, 0, width() - 38, height()), Qt::AlignLeft | Qt::AlignVCenter, title_);
    }

private:
    QString symbol_, title_;
    PressStyle* press_;
};

// A round symbol button of the volume stepper.
class StepButton : public QAbstractButton {
public:
    StepButton(const QString& symbol, const QString& label, bool disabled, std::function<void()> run, QWidget* parent)
        : QAbstractButton(parent), symbol_(symbol), press_(new PressStyle(this)) {
        setFixedSize(24, 24);
        setAccessibleName(label);
        setToolTip(label);
        setEnabled(!disabled);
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, [run = std::move(run)] {
            if (run) run();
        });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        press_->apply(p, rect());
        SymbolIcons::paint(p, QRectF(7, 7, 10, 10), symbol_, Theme::ns(QStringLiteral("ink"), tileScheme(this)));
    }

private:
    QString symbol_;
    PressStyle* press_;
};

// The choosing part of an Echo's row: its speaker in a circle, its name and state.
class EchoSelect : public QAbstractButton {
public:
    EchoSelect(const EchoDevice& echo, bool selected, std::function<void()> choose, QWidget* parent)
        : QAbstractButton(parent), echo_(echo), selected_(selected), press_(new PressStyle(this)) {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(30);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(echo.name + (selected ? QStringLiteral(", selected") : QString()));
        connect(this, &QAbstractButton::clicked, this, [choose = std::move(choose)] {
            if (choose) choose();
        });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeName scheme = tileScheme(this);
        const QRectF r = rect();
        press_->apply(p, r);
        const QRectF disc(0, 0, 30, 30);
        p.setPen(Qt::NoPen);
        p.setBrush(selected_ ? TileEnvironment::ink(this).resolve(scheme) : Theme::ns(QStringLiteral("wash-1"), scheme));
        p.drawEllipse(disc);
        SymbolIcons::paint(p, disc.adjusted(8.5, 8.5, -8.5, -8.5), QStringLiteral("homepod.fill"),
                           Theme::ns(selected_ ? QStringLiteral("on-accent") : QStringLiteral("muted-deep"), scheme));
        const double x = disc.right() + 10;
        const double w = r.width() - x;
        const QFont name = Theme::font(Theme::Face::text, 13, 600);
        const QFont sub = Theme::font(Theme::Face::text, 12, 500);
        p.setFont(name);
        p.setPen(Theme::ns(QStringLiteral("ink"), scheme));
        p.drawText(QRectF(x, -1, w, 17), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(name).elidedText(echo_.name, Qt::ElideRight, w));
        p.setFont(sub);
        p.setPen(Theme::ns(QStringLiteral("muted-deep"), scheme));
        p.drawText(QRectF(x, 16, w, 15), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(sub).elidedText(EchoList::sub(echo_), Qt::ElideRight, w));
    }

private:
    EchoDevice echo_;
    bool selected_;
    PressStyle* press_;
};

// One Echo: the choosing part and, when its volume is known, the stepper. The list draws the
// raised highlight under the chosen one, so it can glide between rows.
class EchoRow : public QWidget {
public:
    explicit EchoRow(QWidget* parent) : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 8, 8, 8);
        row->setSpacing(8);
    }
    QHBoxLayout* row() const { return static_cast<QHBoxLayout*>(layout()); }
};

// The stepper's percentage in fixed-width digits, centred; a change counts up or down.
class VolumeFigure : public QWidget {
public:
    VolumeFigure(RollingDigits*& roll, const QString& text, const QString& ink, QWidget* parent)
        : QWidget(parent), ink_(ink) {
        roll = new RollingDigits(this, text);
        roll_ = roll;
        setMinimumWidth(38);
        setFixedHeight(20);
        setAccessibleName(text);
    }
    QSize sizeHint() const override {
        return QSize(std::max(38, int(std::ceil(QFontMetricsF(font()).horizontalAdvance(roll_->text()))) + 2), 20);
    }
    QFont font() const { return Theme::font(Theme::Face::figures, 13, 600); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFont f = font();
        const double w = QFontMetricsF(f).horizontalAdvance(roll_->text());
        roll_->paint(p, QRectF((width() - w) / 2, 0, w + 1, height()), f, Theme::ns(ink_, tileScheme(this)));
    }

private:
    RollingDigits* roll_ = nullptr;
    QString ink_;
};

} // namespace

// --- tile -------------------------------------------------------------------------------------

HomeTile::HomeTile(HomeCardModel& card, TileContext& ctx)
    : spec_(TileCatalog::builtInSpec(QStringLiteral("home")).value_or(TileSpec{})), card_(card), ctx_(ctx) {
    openUrl = [](const QString& url) { UrlOpener::desktop().open(url, {QStringLiteral("http"), QStringLiteral("https")}); };
    connect(&card_, &HomeCardModel::changed, this, &HomeTile::changed);
}

ShellRequests* HomeTile::shell() const { return ctx_.shell; }

std::shared_ptr<Tile> HomeTile::make(HomeCardModel& card, TileContext& ctx) { return std::make_shared<HomeTile>(card, ctx); }

QString HomeTile::meta() const {
    const HomeService& s = card_.service();
    if (s.backend() != HomeBackend::homeAssistant) return QString();
    return HomeCardRules::meta(s.devices(), s.backend());
}

QWidget* HomeTile::body(TileContext&) { return new HomeBody(*this); }

bool HomeTile::showsComposer() const {
    const auto& alexa = card_.service().alexa();
    return card_.view() == HomeCardModel::View::alexa && alexa && alexa->state == AlexaState::ready;
}

QWidget* HomeTile::foot(TileContext&) { return new HomeFoot(*this); }

HomeFoot::HomeFoot(HomeTile& tile, QWidget* parent) : QWidget(parent), tile_(tile) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    connect(&tile_, &HomeTile::changed, this, &HomeFoot::refresh);
    refresh();
}

void HomeFoot::refresh() {
    // A composer shown with no Echo chosen chooses one, and the card tells of that change
    // while it is being made: that change must not make a second one.
    if (making_) return;
    const bool wanted = tile_.showsComposer();
    if (wanted && !composer_) {
        making_ = true;
        composer_ = new AlexaComposer(tile_, this);
        making_ = false;
        layout()->addWidget(composer_);
    } else if (!wanted && composer_) {
        composer_->hide();
        composer_->setParent(nullptr);
        composer_->deleteLater();
        composer_ = nullptr;
    }
    setVisible(wanted);
}

void HomeTile::panelOpened(TileContext&) {
    if (card_.view() == HomeCardModel::View::alexa) refreshAlexa();
}

QCoro::Task<void> HomeTile::refreshAlexa() { co_await card_.service().alexaView(); }

void HomeTile::setSay(const QString& text) {
    if (say_ == text) return;
    say_ = text;
    emit changed();
}

void HomeTile::select(HomeCardModel::View view) {
    card_.setView(view);
    card_.store().write(JSONObject{{HomeCardModel::viewKey, HomeCardModel::rawValue(view)}});
    if (view != HomeCardModel::View::alexa) return;
    const auto& alexa = card_.service().alexa();
    if (alexa && card_.service().now() - alexa->checkedAt < 30'000) return;
    refreshAlexa();
}

std::optional<EchoDevice> HomeTile::target() const {
    const auto& alexa = card_.service().alexa();
    if (!alexa || alexa->devices.isEmpty()) return std::nullopt;
    for (const EchoDevice& e : alexa->devices)
        if (card_.selectedEcho() == e.id) return e;
    return alexa->devices.first();
}

void HomeTile::sayIt(const QString& kind) {
    const auto echo = target();
    if (!echo) return;
    const QString message = trimmedSpacesAndTabs(say_);
    if (message.isEmpty()) return;
    saying(JSONObject{{QStringLiteral("kind"), kind}, {QStringLiteral("deviceId"), echo->id},
                      {QStringLiteral("message"), message}});
}

QCoro::Task<void> HomeTile::saying(JSONObject params) {
    const QPointer<HomeTile> self(this);
    const std::optional<QString> none;
    const bool made = co_await card_.propose(params, none);
    if (self && made) setSay(QString());
}

std::optional<QString> HomeTile::alexaPageOf(const std::optional<QString>& hubUrl) {
    if (!hubUrl) return std::nullopt;
    QString base = *hubUrl;
    while (base.endsWith(u'/'))
        base.chop(1);
    const QString page = base + alexaPage;
    const QUrl url(page, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) return std::nullopt;
    return page;
}

const QList<Device>& HomeTile::sample() {
    static const QList<Device> devices = [] {
        QList<Device> six = HomeSimulator::seedIndianHome().mid(0, 6);
        for (Device& d : six)
            if (d.kind == DeviceKind::climate) d.state = QStringLiteral("cool");
        return six;
    }();
    return devices;
}

// --- body -------------------------------------------------------------------------------------

HomeBody::HomeBody(HomeTile& tile, QWidget* parent) : QWidget(parent), tile_(tile), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(0, 0, 0, 0);
    // Changes come in bursts (a proposal adds to the pending list and the counter at once):
    // one rebuild after the burst.
    connect(&tile_, &HomeTile::changed, this, [this] {
        if (pending_) return;
        pending_ = true;
        QTimer::singleShot(0, this, [this] {
            pending_ = false;
            rebuild();
        });
    });
    rebuild();
}

QString HomeBody::signature() const {
    const HomeCardModel& card = tile_.card();
    const HomeService& s = card.service();
    QStringList parts{rawValue(s.backend()), HomeCardModel::rawValue(card.view()), s.hubReason().value_or(QString()),
                      card.selectedEcho().value_or(QString())};
    for (const Proposal& p : s.pending())
        parts.append(p.proposalId + p.description);
    if (card.view() == HomeCardModel::View::devices)
        for (const Device& d : card.cells())
            parts.append(d.id + d.name + d.room + (card.isOnShown(d) ? u'1' : u'0') + (card.isWaiting(d) ? u'w' : u'-') +
                         HomeCardRules::stateWord(d, card.isOnShown(d)));
    if (card.view() == HomeCardModel::View::scenes)
        for (const SceneOption& o : s.scenes())
            parts.append(o.id + o.name + QString::number(o.stepCount.value_or(-1)));
    if (card.view() == HomeCardModel::View::alexa) {
        if (const auto& a = s.alexa()) {
            parts.append(rawValue(a->state) + a->message);
            for (const EchoDevice& e : a->devices)
                parts.append(e.id + e.name + EchoList::sub(e) + (e.available ? u'1' : u'0') +
                             QString::number(card.volume(e).value_or(-1)) +
                             (card.volumeShown().contains(e.id) ? u'p' : u'-'));
            for (const AlexaRoutine& r : a->routines)
                parts.append(r.id + r.name);
        } else {
            parts.append(QStringLiteral("asking"));
        }
    }
    return parts.join(QChar(0x1f));
}

void HomeBody::rebuild() {
    const QString now = signature();
    if (content_ && now == built_) return;
    built_ = now;
    HomeCardModel& card = tile_.card();
    const HomeService& s = card.service();
    QWidget* next = column(this, 12);
    QVBoxLayout* rows = columnOf(next);
    if (s.backend() == HomeBackend::homeAssistant && s.hubReason())
        rows->addWidget(new Footnote(QStringLiteral("exclamationmark.triangle.fill"), *s.hubReason(),
                                     TokenStyle{QStringLiteral("ink-pink")}, next));
    if (s.backend() == HomeBackend::simulator) {
        // The demo home's devices are made up: the tile says so above them, every time.
        auto* line = new QWidget(next);
        line->setObjectName(QStringLiteral("home-demo"));
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        h->addWidget(new Footnote(QStringLiteral("testtube.2"), HomeTile::demoLine, TokenStyle{QStringLiteral("muted-deep")},
                                  line),
                     1);
        h->addWidget(new SampleMark(line), 0, Qt::AlignTop);
        rows->addWidget(line);
    }
    for (const Proposal& p : s.pending()) {
        const Proposal proposal = p;
        HomeCardModel* model = &card;
        auto* ask = new HomeAsk(
            proposal, [model, proposal] { model->approve(proposal); }, [model, proposal] { model->deny(proposal); }, next);
        ask->setObjectName(QStringLiteral("home-ask:") + proposal.proposalId);
        rows->addWidget(ask);
    }
    if (s.backend() == HomeBackend::notConnected) {
        shown_ = Shown::preview;
        QWidget* sample = preview();
        sample->setObjectName(QStringLiteral("home-view:preview"));
        rows->addWidget(sample, 1);
    } else {
        const QList<SegmentOption> options{{QStringLiteral("devices"), QStringLiteral("Devices")},
                                           {QStringLiteral("scenes"), QStringLiteral("Scenes")},
                                           {QStringLiteral("alexa"), QStringLiteral("Alexa")}};
        HomeTile* tile = &tile_;
        rows->addWidget(new SegmentedPills(options, HomeCardModel::rawValue(card.view()), false,
                                           [tile](const QString& v) {
                                               tile->select(HomeCardModel::viewFrom(v));
                                           },
                                           next));
        auto* scroll = new TileScroll(8, next);
        scroll->setObjectName(QStringLiteral("home-view:") + HomeCardModel::rawValue(card.view()));
        switch (card.view()) {
        case HomeCardModel::View::devices:
            shown_ = Shown::devices;
            for (QWidget* row : devices())
                scroll->addRow(row);
            break;
        case HomeCardModel::View::scenes:
            shown_ = Shown::scenes;
            for (QWidget* row : scenes())
                scroll->addRow(row);
            break;
        case HomeCardModel::View::alexa:
            shown_ = Shown::alexa;
            scroll->addRow(alexa());
            break;
        }
        rows->addWidget(scroll, 1);
    }
    if (content_) {
        // Asks come and go with the insertion; a new view swaps in for the old one; a cell
        // whose device changed moves from the look it had.
        carryParts(content_, next, this, QStringLiteral("home-ask:"), PartMotion::insertion);
        carryParts(content_, next, this, QStringLiteral("home-view:"), PartMotion::swap);
        QHash<QString, const DeviceCell*> was;
        for (const DeviceCell* cell : content_->findChildren<DeviceCell*>())
            was.insert(cell->device().id, cell);
        for (DeviceCell* cell : next->findChildren<DeviceCell*>())
            if (const DeviceCell* old = was.value(cell->device().id)) cell->carry(old->onShown(), old->waitingShown());
        // The chosen Echo's highlight glides to its new row; a stepped volume counts.
        const EchoList* oldEchoes = content_->findChild<EchoList*>();
        if (EchoList* echoes = next->findChild<EchoList*>(); echoes && oldEchoes) echoes->carry(*oldEchoes);
        QHash<QString, const VolumeStepper*> steppers;
        for (const VolumeStepper* s : content_->findChildren<VolumeStepper*>())
            steppers.insert(s->echoId(), s);
        for (VolumeStepper* s : next->findChildren<VolumeStepper*>())
            if (const VolumeStepper* old = steppers.value(s->echoId())) s->carry(*old);
        // Out of the tree at once (a tap may still be on its way out of one of its cells).
        content_->hide();
        content_->setParent(nullptr);
        content_->deleteLater();
    }
    content_ = next;
    column_->addWidget(content_);
}

QWidget* HomeBody::preview() {
    QList<QWidget*> cells;
    for (const Device& d : HomeTile::sample())
        cells.append(new DeviceCell(d, HomeCardRules::isOn(d), false, {}));
    return new PreviewEmpty(QStringLiteral("Your home, one tap away"),
                            QStringLiteral("Lights, AC, geyser and fans. Nothing moves without you."),
                            PreviewEmpty::Action{QStringLiteral("Connect Home Assistant"), QStringLiteral("house.fill"), false,
                                                 [shell = tile_.shell()] { ShellActions::openSetup(shell, QStringLiteral("home_assistant")); }},
                            cellGrid(cells), this);
}

QList<QWidget*> HomeBody::devices() {
    HomeCardModel& card = tile_.card();
    const QList<Device> cells = card.cells();
    if (cells.isEmpty())
        return {new TileMoment(QStringLiteral("Nothing to switch"),
                               QStringLiteral("Home Assistant reports nothing Pindle can switch."), QStringLiteral("sleepy"),
                               TileGlyph::noGlyph(), std::nullopt)};
    QList<QWidget*> widgets;
    HomeCardModel* model = &card;
    for (const Device& d : cells) {
        const Device device = d;
        widgets.append(new DeviceCell(d, card.isOnShown(d), card.isWaiting(d), [model, device] { model->toggle(device); }));
    }
    return cellRows(widgets);
}

QList<QWidget*> HomeBody::scenes() {
    HomeCardModel& card = tile_.card();
    const QList<SceneOption>& list = card.service().scenes();
    if (list.isEmpty())
        return {new TileMoment(QStringLiteral("No scenes yet"), QStringLiteral("Make one in Home Assistant and it shows here."),
                               QStringLiteral("sleepy"), TileGlyph::noGlyph(), std::nullopt)};
    QList<QWidget*> cells;
    HomeCardModel* model = &card;
    bool allBuiltIn = true;
    for (const SceneOption& o : list) {
        const SceneOption scene = o;
        allBuiltIn = allBuiltIn && o.source == SceneOption::Source::builtIn;
        cells.append(new SceneCell(o, [model, scene] { model->proposeScene(scene); }));
    }
    QList<QWidget*> rows = cellRows(cells);
    if (allBuiltIn) {
        QWidget* note = column(nullptr, 0);
        columnOf(note)->setContentsMargins(0, 4, 0, 0);
        columnOf(note)->addWidget(new Footnote(QStringLiteral("sparkles"),
                                               QStringLiteral("Pindle\u2019s own four, for a hub with no scenes of its own."),
                                               TokenStyle{QStringLiteral("muted-deep")}, note));
        rows.append(note);
    }
    return rows;
}

QWidget* HomeBody::alexa() {
    HomeService& service = tile_.card().service();
    const auto& view = service.alexa();
    HomeService* s = &service;
    const auto again = [s] { [](HomeService* home) -> QCoro::Task<void> { co_await home->alexaView(); }(s); };
    if (!view)
        return new TileMoment(QStringLiteral("Asking Home Assistant"), std::nullopt, QStringLiteral("thinking"),
                              TileGlyph::noGlyph(), std::nullopt);
    QWidget* box = column(nullptr, 4);
    QVBoxLayout* rows = columnOf(box);
    const auto note = [&] {
        rows->addSpacing(4);
        rows->addWidget(new Footnote(QStringLiteral("info.circle.fill"), HomeTile::apiNote,
                                     TokenStyle{QStringLiteral("muted-deep")}, box));
    };
    switch (view->state) {
    case AlexaState::noHub:
        rows->addWidget(new TileMoment(QStringLiteral("Reach your Echo"),
                                       QStringLiteral("Through Home Assistant and its Alexa Devices integration."),
                                       QStringLiteral("idle"), TileGlyph::ofSymbol(QStringLiteral("homepod.fill")),
                                       TileMoment::Action{QStringLiteral("Connect Home Assistant"), QStringLiteral("house.fill"), false,
                                                          [shell = tile_.shell()] { ShellActions::openSetup(shell, QStringLiteral("home_assistant")); }},
                                       box));
        note();
        break;
    case AlexaState::hubOffline:
        rows->addWidget(new TileMoment(view->message, std::nullopt, QStringLiteral("sleepy"), TileGlyph::noGlyph(),
                                       TileMoment::Action{QStringLiteral("Check again"), QStringLiteral("arrow.clockwise"), false,
                                                          again},
                                       box));
        break;
    case AlexaState::notFound: {
        QFont heading = Theme::font(Theme::Face::display, 15, 600);
        heading.setLetterSpacing(QFont::AbsoluteSpacing, Theme::skinSpec().fonts.tracking * -0.15);
        rows->setSpacing(8);
        rows->addWidget(homeLabel(view->message, heading, QStringLiteral("ink"), box, true));
        rows->addWidget(new StepList({QStringLiteral("In Home Assistant, add the Alexa Devices integration."),
                                      QStringLiteral("Sign in with Amazon. It asks for an authenticator app code, not a text."),
                                      QStringLiteral("Come back and press Check again.")},
                                     box));
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        HomeTile* tile = &tile_;
        const std::optional<QString> page = HomeTile::alexaPageOf(view->hubUrl);
        buttons->addWidget(new PindleButton(QStringLiteral("Open Home Assistant"), QStringLiteral("arrow.up.right"),
                                            PindleButton::Kind::primary, true,
                                            [tile, page] {
                                                if (page && tile->openUrl) tile->openUrl(*page);
                                            },
                                            box));
        buttons->addWidget(new PindleButton(QStringLiteral("Check again"), QString(), PindleButton::Kind::soft, true, again, box));
        buttons->addStretch(1);
        rows->addSpacing(2);
        rows->addLayout(buttons);
        break;
    }
    case AlexaState::ready:
        rows->addWidget(new EchoList(tile_, *view, box));
        note();
        break;
    }
    return box;
}

// --- Echo list --------------------------------------------------------------------------------

QString EchoList::sub(const EchoDevice& echo) {
    if (!echo.available) return QStringLiteral("Offline");
    if (echo.nowPlaying)
        return echo.nowPlaying->artist ? echo.nowPlaying->title + HomeCardRules::dot + *echo.nowPlaying->artist
                                       : echo.nowPlaying->title;
    if (echo.state == QLatin1String("playing")) return QStringLiteral("Playing");
    return QStringLiteral("Ready");
}

EchoList::EchoList(HomeTile& tile, const AlexaView& alexa, QWidget* parent)
    : QWidget(parent), glide_(new KitTween(this, 1)) {
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    HomeCardModel& card = tile.card();
    const std::optional<EchoDevice> chosen = tile.target();
    HomeCardModel* model = &card;
    for (const EchoDevice& e : alexa.devices) {
        const bool selected = chosen && chosen->id == e.id;
        auto* line = new EchoRow(this);
        if (selected) chosen_ = int(rows_.size());
        ids_.append(e.id);
        rows_.append(line);
        const QString id = e.id;
        line->row()->addWidget(new EchoSelect(e, selected, [model, id] { model->setSelectedEcho(id); }, line), 1);
        line->setAccessibleName(e.name);
        const std::optional<double> level = card.volume(e);
        if (level && e.available) line->row()->addWidget(new VolumeStepper(tile, e, *level, line), 0, Qt::AlignVCenter);
        rows->addWidget(line);
    }
    if (!alexa.routines.isEmpty()) {
        rows->addSpacing(6);
        auto* wrap = new QWidget(this);
        auto* flow = new WrapRow(6, wrap);
        for (const AlexaRoutine& r : alexa.routines) {
            const JSONObject params{{QStringLiteral("kind"), "routine"}, {QStringLiteral("routineId"), r.id}};
            flow->addWidget(new CapsuleButton(QStringLiteral("play.fill"), r.name, [model, params] {
                model->propose(params, std::nullopt);
            }, wrap));
        }
        rows->addWidget(wrap);
    } else if (alexa.routinesByName && chosen && chosen->via == AlexaIntegration::alexaMedia) {
        rows->addSpacing(6);
        rows->addWidget(new RoutineByName(card, chosen->id, this));
    }
}

void EchoList::carry(const EchoList& old) {
    if (chosen_ < 0 || old.chosen_ < 0) return;
    const int from = int(ids_.indexOf(old.ids_.value(old.chosen_)));
    if (from < 0 || from == chosen_) return;
    from_ = from;
    glide_->set(0);
    glide_->animate(1, AgentMotion::panelAnimation());
}

QRectF EchoList::highlight() const {
    if (chosen_ < 0) return {};
    const QRectF to = rows_[chosen_]->geometry();
    if (from_ < 0 || !glide_->moving()) return to;
    const QRectF from = rows_[from_]->geometry();
    const double t = glide_->value();
    return QRectF(from.x() + (to.x() - from.x()) * t, from.y() + (to.y() - from.y()) * t,
                  from.width() + (to.width() - from.width()) * t, from.height() + (to.height() - from.height()) * t);
}

void EchoList::paintEvent(QPaintEvent*) {
    const QRectF r = highlight();
    if (r.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = tileScheme(this);
    QPainterPath shape;
    shape.addRoundedRect(r, 16, 16);
    paintThemeShadow(p, shape, QStringLiteral("sh-near"), scheme);
    p.fillPath(shape, Theme::ns(QStringLiteral("raised"), scheme));
}

int VolumeStepper::percent(double level) {
    if (!std::isfinite(level)) return 0;
    return int(std::clamp(std::round(level * 100), 0.0, 100.0));
}

VolumeStepper::VolumeStepper(HomeTile& tile, const EchoDevice& echo, double level, QWidget* parent)
    : QWidget(parent), echoId_(echo.id) {
    const int pct = percent(level);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(0);
    HomeCardModel* model = &tile.card();
    const EchoDevice e = echo;
    quieter_ = new StepButton(QStringLiteral("minus"), QStringLiteral("Quieter, ") + echo.name, pct < 1,
                              [model, e] { model->nudgeVolume(e, -0.1); }, this);
    louder_ = new StepButton(QStringLiteral("plus"), QStringLiteral("Louder, ") + echo.name, pct > 99,
                             [model, e] { model->nudgeVolume(e, 0.1); }, this);
    // The figures face keeps every digit one width, so the number does not shift as it changes.
    const bool asked = tile.card().volumeShown().contains(echo.id);
    figure_ = new VolumeFigure(roll_, QString::number(pct) + u'%', asked ? QStringLiteral("ink-pink") : QStringLiteral("ink"),
                               this);
    row->addWidget(quieter_);
    row->addWidget(figure_);
    row->addWidget(louder_);
}

QString VolumeStepper::figure() const { return roll_->text(); }
double VolumeStepper::rolled() const { return roll_->progress(); }

void VolumeStepper::carry(const VolumeStepper& old) {
    const QString now = roll_->text();
    if (old.figure() == now) return;
    roll_->set(old.figure(), Motion::cut());
    roll_->set(now, AgentMotion::panelAnimation());
}

void VolumeStepper::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.fillPath(capsule, Theme::ns(QStringLiteral("wash-1"), tileScheme(this)));
}

RoutineByName::RoutineByName(HomeCardModel& card, const QString& deviceId, QWidget* parent)
    : QWidget(parent), card_(card), deviceId_(deviceId) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    field_ = new PindleField(QStringLiteral("Run a routine by its name"), QStringLiteral("play.circle"), [this] { submit(); }, this);
    field_->input()->setAccessibleName(QStringLiteral("Alexa routine name"));
    row->addWidget(field_);
}

QString RoutineByName::name() const { return field_->input()->text(); }

void RoutineByName::submit() {
    const QString name = trimmedSpacesAndTabs(field_->input()->text());
    if (name.isEmpty()) return;
    const QPointer<PindleField> field = field_;
    [](HomeCardModel* card, JSONObject params, QPointer<PindleField> f) -> QCoro::Task<void> {
        const std::optional<QString> none;
        const bool made = co_await card->propose(params, none);
        if (made && f) f->input()->clear();
    }(&card_, JSONObject{{QStringLiteral("kind"), "routine_named"}, {QStringLiteral("deviceId"), deviceId_}, {QStringLiteral("name"), name}},
      field);
}

// --- composer ---------------------------------------------------------------------------------

AlexaComposer::AlexaComposer(HomeTile& tile, QWidget* parent) : QWidget(parent), tile_(tile) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    field_ = new PindleField(QStringLiteral("Say something"), QStringLiteral("text.bubble"), [this] { submit(); }, this);
    field_->input()->setAccessibleName(QStringLiteral("What Alexa should say"));
    field_->input()->setText(tile.say());
    connect(field_->input(), &QLineEdit::textEdited, this, [this](const QString& t) { tile_.setSay(t); });
    connect(&tile_, &HomeTile::changed, this, [this] {
        if (field_->input()->text() != tile_.say()) field_->input()->setText(tile_.say());
        refresh();
    });
    HomeTile* t = &tile;
    speak_ = new PindleButton(QStringLiteral("Speak"), QString(), PindleButton::Kind::soft, true, [t] { t->sayIt(QStringLiteral("speak")); }, this);
    announce_ = new PindleButton(QStringLiteral("Announce"), QString(), PindleButton::Kind::primary, true,
                                 [t] { t->sayIt(QStringLiteral("announce")); }, this);
    row->addWidget(field_, 1);
    row->addWidget(speak_);
    row->addWidget(announce_);
    // Shown with no Echo chosen: the one it addresses becomes the chosen one.
    if (!tile.card().selectedEcho())
        if (const auto echo = tile.target()) tile.card().setSelectedEcho(echo->id);
    refresh();
}

void AlexaComposer::refresh() {
    const auto echo = tile_.target();
    speak_->setEnabled(echo && echo->speak);
    announce_->setEnabled(echo && echo->announce);
}

void AlexaComposer::submit() {
    const auto echo = tile_.target();
    tile_.sayIt(echo && echo->announce ? QStringLiteral("announce") : QStringLiteral("speak"));
}

} // namespace vetra
