#include "VetraNative/Setup/SetupPanelTile.h"

#include "VetraNative/Support/BuildInfo.h"

#include "VetraCore/Panel/TileContext.h"
#include "VetraCore/Store/AppSettings.h"
#include "VetraCore/Store/VetraStore.h"
#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/Choice.h"
#include "VetraNative/Panel/Kit/SetupKit.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Panel/Tiles/TileScroll.h"
#include "VetraNative/Day/DayService.h"
#include "VetraNative/Setup/SetupControls.h"
#include "VetraNative/Setup/TruthService.h"
#include "VetraNative/Shell/ShellActions.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include "VetraNative/Panel/Tiles/TileScroll.h"
#include "VetraNative/Day/DayService.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace vetra {

namespace {

// A label's own colour outranks the window's palette, so it is resolved again whenever the
// theme, style or skin changes: the body outlives theme switches.
QLabel* label(const QString& words, Theme::Face face, double size, double weight, const QString& token, QWidget* parent) {
    auto* l = new QLabel(words, parent);
    l->setFont(Theme::font(face, size, weight));
    const auto colour = [l, token] {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, TokenStyle::resolved(token, tileScheme(l)));
        l->setPalette(pal);
    };
    colour();
    ThemeController& theme = ThemeController::shared();
    for (auto change : {&ThemeController::currentChanged, &ThemeController::styleChanged, &ThemeController::skinChanged})
        QObject::connect(&theme, change, l, colour);
    return l;
}

// A small symbol in "muted-deep", drawn at paint time so that it follows the theme.
class SymbolMark : public QWidget {
public:
    SymbolMark(const QString& symbol, QWidget* parent) : QWidget(parent), symbol_(symbol) {
        setFixedSize(18, 18);
        setObjectName(QStringLiteral("symbol"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        SymbolIcons::paint(p, QRectF(2.5, 2.5, 13, 13), symbol_,
                           TokenStyle::resolved(QStringLiteral("muted-deep"), tileScheme(this)));
    }

private:
    QString symbol_;
};

// The ring: "wash-1" track and an "ink-green" arc from the top for the live share, with the
// live count (an en dash before the first report) in the middle.
class LiveRing : public QWidget {
public:
    LiveRing(qint64 live, qint64 total, bool known, QWidget* parent)
        : QWidget(parent), live_(live), total_(total), known_(known) {
        setFixedSize(56, 56);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(6, 6, -6, -6);
        p.setPen(QPen(TokenStyle::resolved(QStringLiteral("wash-1"), ThemeController::scheme()), 6));
        p.drawEllipse(r);
        const double fraction = total_ > 0 ? double(live_) / double(total_) : 0;
        if (fraction > 0) {
            QPen arc(TokenStyle::resolved(QStringLiteral("ink-green"), ThemeController::scheme()), 6);
            arc.setCapStyle(Qt::RoundCap);
            p.setPen(arc);
            p.drawArc(r, 90 * 16, -int(fraction * 360 * 16));
        }
        p.setPen(TokenStyle::resolved(QStringLiteral("ink"), ThemeController::scheme()));
        p.setFont(Theme::font(Theme::Face::display, 18, 600));
        p.drawText(QRectF(rect()), Qt::AlignCenter, known_ ? QString::number(live_) : QStringLiteral("–"));
    }

private:
    qint64 live_, total_;
    bool known_;
};

// One capability that is not live: a dot, its name, the tag and a chevron; a click opens
// the setup page that fixes it.
class PendingRow : public QAbstractButton {
public:
    PendingRow(const SetupTruth::Row& row, ShellRequests* shell, QWidget* parent) : QAbstractButton(parent), row_(row) {
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(34);
        setText(row.name);
        setToolTip(row.need.value_or(row.detail));
        const QString focus = SetupPanelTile::focus(row);
        connect(this, &QAbstractButton::clicked, this, [shell, focus] { ShellActions::openSetup(shell, focus); });
    }
    QSize sizeHint() const override { return QSize(240, 34); }

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave) {
            hover_ = e->type() == QEvent::HoverEnter;
            update();
        }
        return QAbstractButton::event(e);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeName s = ThemeController::scheme();
        if (hover_) {
            QPainterPath bg;
            bg.addRoundedRect(QRectF(rect()), 10, 10);
            p.fillPath(bg, TokenStyle::resolved(QStringLiteral("wash-1"), s));
        }
        const bool demo = row_.state == SetupTruth::Row::State::demo;
        const double cy = height() / 2.0;
        p.setPen(Qt::NoPen);
        p.setBrush(TokenStyle::resolved(demo ? QStringLiteral("pink") : QStringLiteral("wash-3"), s));
        p.drawEllipse(QRectF(8, cy - 4, 8, 8));
        const QFont tagFont = Theme::font(Theme::Face::text, 12, 600);
        const QString tag = demo ? QStringLiteral("On samples") : QStringLiteral("Set up");
        const double tagW = QFontMetricsF(tagFont).horizontalAdvance(tag);
        const double chevronX = width() - 8 - 10 + (hover_ ? 2 : 0);
        SymbolIcons::paint(p, QRectF(chevronX, cy - 5, 10, 10), QStringLiteral("chevron.right"),
                           TokenStyle::resolved(QStringLiteral("muted-deep"), s));
        const double tagX = width() - 8 - 10 - 10 - tagW;
        p.setFont(tagFont);
        p.setPen(TokenStyle::resolved(demo ? QStringLiteral("ink-pink") : QStringLiteral("muted-deep"), s));
        p.drawText(QRectF(tagX, 0, tagW + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, tag);
        const QFont nameFont = Theme::font(Theme::Face::text, 15, 500);
        const double nameX = 8 + 8 + 10;
        const double nameW = std::max(0.0, tagX - 4 - nameX);
        p.setFont(nameFont);
        p.setPen(TokenStyle::resolved(QStringLiteral("ink"), s));
        p.drawText(QRectF(nameX, 0, nameW, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(nameFont).elidedText(row_.name, Qt::ElideRight, nameW));
    }

private:
    SetupTruth::Row row_;
    bool hover_ = false;
};

QWidget* symbolLine(const QString& symbol, const QString& words, QWidget* parent) {
    auto* line = new QWidget(parent);
    auto* h = new QHBoxLayout(line);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    auto* icon = new SymbolMark(symbol, line);
    h->addWidget(icon);
    h->addWidget(label(words, Theme::Face::text, 15, 500, QStringLiteral("ink"), line));
    h->addStretch(1);
    return line;
}

// The tile's body, rebuilt whenever the tile changes.
class SetupTileBody : public QWidget {
public:
    SetupTileBody(SetupPanelTile& tile, TileContext& ctx) : tile_(&tile), ctx_(&ctx) {
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        build();
        QObject::connect(&tile, &SetupPanelTile::changed, this, [this] { build(); });
    }

private:
    void build() {
        if (!tile_) return;
        auto* v = static_cast<QVBoxLayout*>(layout());
        while (QLayoutItem* item = v->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        // A list that scrolls with faded edges when the tile is shorter than its sections.
        auto* rows = new TileScroll(14, this);
        v->addWidget(rows);
        SetupPanelTile& t = *tile_;
        const auto& truth = t.truth();
        const qint64 live = SetupPanelTile::liveCount(truth);
        const qint64 total = truth ? truth->rows.size() : 0;
        const SetupPanelTile::Summary sum = SetupPanelTile::summary(truth);

        auto* top = new QWidget(this);
        auto* th = new QHBoxLayout(top);
        th->setContentsMargins(0, 0, 0, 0);
        th->setSpacing(14);
        th->addWidget(new LiveRing(live, total, truth.has_value(), top));
        auto* words = new QVBoxLayout();
        words->setSpacing(2);
        QLabel* headline = label(sum.headline, Theme::Face::display, 18, 600, QStringLiteral("ink"), top);
        QFont hf = headline->font();
        hf.setLetterSpacing(QFont::AbsoluteSpacing, -0.36 * spec(Theme::skin()).fonts.tracking);
        headline->setFont(hf);
        headline->setObjectName(QStringLiteral("headline"));
        QLabel* sub = label(sum.sub, Theme::Face::text, 13, 400, QStringLiteral("muted-deep"), top);
        sub->setWordWrap(true);
        sub->setObjectName(QStringLiteral("sub"));
        words->addWidget(headline);
        words->addWidget(sub);
        th->addLayout(words, 1);
        rows->addRow(top);

        const SetupPanelTile::Pending pending = SetupPanelTile::pending(truth);
        if (!pending.shown.isEmpty()) {
            auto* list = new QWidget(this);
            auto* lv = new QVBoxLayout(list);
            lv->setContentsMargins(0, 0, 0, 0);
            lv->setSpacing(2);
            for (const auto& row : pending.shown) lv->addWidget(new PendingRow(row, ctx_->shell, list));
            if (!pending.overflow.isEmpty()) {
                QLabel* more = label(pending.overflow, Theme::Face::text, 12, 500, QStringLiteral("muted-deep"), list);
                more->setContentsMargins(8, 4, 0, 0);
                more->setObjectName(QStringLiteral("overflow"));
                lv->addWidget(more);
            }
            rows->addRow(list);
        }
        rows->addRow(new SetupHairline(this));

        QPointer<SetupPanelTile> tp(tile_);
        TileContext* ctx = ctx_;
        auto* voice = symbolLine(QStringLiteral("speaker.wave.2.fill"), QStringLiteral("Pindle speaks"), this);
        voice->setToolTip(QStringLiteral("Replies are read out loud"));
        auto* toggle = new PindleToggle(
            QStringLiteral("Pindle speaks"), [tp] { return tp && tp->voiceOn(); },
            [tp, ctx](bool on) {
                if (tp) tp->setVoice(on, *ctx);
            },
            voice);
        static_cast<QHBoxLayout*>(voice->layout())->addWidget(toggle);
        rows->addRow(voice);

        auto* roast = new QWidget(this);
        auto* rv = new QVBoxLayout(roast);
        rv->setContentsMargins(0, 0, 0, 0);
        rv->setSpacing(8);
        rv->addWidget(symbolLine(QStringLiteral("flame.fill"), QStringLiteral("Roast level"), roast));
        QList<SegmentOption> levels;
        for (int i = 0; i < SetupPanelTile::roastWords().size(); ++i)
            levels.append({QString::number(i), SetupPanelTile::roastWords()[i]});
        rv->addWidget(new SetupSeg(levels, QString::number(t.roast()), true, [tp, ctx](const QString& value) {
            if (tp) tp->setRoast(value.toLongLong(), *ctx);
        }));
        QLabel* note = label(SetupPanelTile::roastNotes()[int(t.roast())], Theme::Face::text, 13, 400,
                             QStringLiteral("muted-deep"), roast);
        note->setWordWrap(true);
        rv->addWidget(note);
        rows->addRow(roast);

        auto* look = new QWidget(this);
        auto* av = new QVBoxLayout(look);
        av->setContentsMargins(0, 0, 0, 0);
        av->setSpacing(8);
        av->addWidget(symbolLine(QStringLiteral("circle.lefthalf.filled"), QStringLiteral("Appearance"), look));
        av->addWidget(new AppearanceSeg(ThemeController::shared(), ctx_->shell, true, look));
        av->addWidget(new StyleSeg(ThemeController::shared(), ctx_->shell, true, look));
        rows->addRow(look);
        QLabel* build = label(SetupPanelTile::buildLine(BuildInfo::version(), BuildInfo::buildText()),
                              Theme::Face::mono, 12, 500, QStringLiteral("muted-deep"), this);
        build->setContentsMargins(0, 2, 0, 0);
        rows->addRow(build);
    }

    QPointer<SetupPanelTile> tile_;
    TileContext* ctx_;
};

} // namespace

SetupPanelTile::SetupPanelTile(VetraStore* store, SetupModel* model, QObject* parent)
    : QObject(parent), store_(store), model_(model) {
    readSettings();
}

VetraStore& SetupPanelTile::store() const { return store_ ? *store_ : VetraStore::shared(); }

const TileSpec& SetupPanelTile::spec() const {
    static const TileSpec s{QStringLiteral("settings"), QStringLiteral("Setup"), QStringLiteral("Setup"), 304,
                            QStringLiteral("tone-lilac"), 200, true};
    return s;
}

const QStringList& SetupPanelTile::roastWords() {
    static const QStringList words{"Off", "Soft", "Default", "Spicy"};
    return words;
}

const QStringList& SetupPanelTile::roastNotes() {
    static const QStringList notes{"No teasing at all, just encouragement.", "A gentle nudge, then warmth.",
                                   "Real teasing with a grin behind it.", "Sharp and deadpan, still on your side."};
    return notes;
}

void SetupPanelTile::readSettings() {
    const AppSettings settings(store());
    const bool voice = settings.voiceOn();
    const qint64 roast = settings.roastLevel().value_or(2);
    bool moved = false;
    if (voice != voiceOn_) voiceOn_ = voice, moved = true;
    if (roast != roast_) roast_ = roast, moved = true;
    if (moved) emit changed();
}

void SetupPanelTile::setTruth(const std::optional<SetupTruth>& truth) {
    if (truth == truth_) return;
    truth_ = truth;
    emit changed();
}

void SetupPanelTile::setVoice(bool on, TileContext& ctx) {
    if (on != voiceOn_) {
        voiceOn_ = on;
        emit changed();
    }
    AppSettings(store()).setVoiceOn(on);
    ctx.toast(on ? QStringLiteral("Pindle will speak") : QStringLiteral("Pindle will stay quiet"), 2.6);
}

void SetupPanelTile::setRoast(qint64 level, TileContext& ctx) {
    if (level < 0 || level > 3) level = 2;
    if (level != roast_) {
        roast_ = level;
        emit changed();
    }
    AppSettings(store()).setRoastLevel(level);
    ctx.toast(QStringLiteral("Roast level %1, %2").arg(level).arg(roastWords()[int(level)].toLower()), 2.6);
    ctx.flash(Mood::happy, 900);
}

qint64 SetupPanelTile::liveCount(const std::optional<SetupTruth>& truth) {
    if (!truth) return 0;
    return std::count_if(truth->rows.begin(), truth->rows.end(),
                         [](const SetupTruth::Row& r) { return r.state == SetupTruth::Row::State::live; });
}

SetupPanelTile::Summary SetupPanelTile::summary(const std::optional<SetupTruth>& truth) {
    if (!truth) return {QStringLiteral("Checking"), QStringLiteral("Reading what this computer has")};
    const qint64 total = truth->rows.size();
    const qint64 live = liveCount(truth);
    if (total == 0) return {QStringLiteral("Could not read"), QStringLiteral("Open setup to see what is missing")};
    if (live == total) return {QStringLiteral("All live"), QStringLiteral("Everything runs on the real thing")};
    return {QStringLiteral("%1 of %2 live").arg(live).arg(total), QStringLiteral("A few things left to connect")};
}

SetupPanelTile::Pending SetupPanelTile::pending(const std::optional<SetupTruth>& truth) {
    Pending out;
    if (!truth) return out;
    QList<SetupTruth::Row> rows;
    for (const auto& r : truth->rows)
        // A capability this computer cannot have waits for nothing the user can set up here.
        if (r.state != SetupTruth::Row::State::live && r.state != SetupTruth::Row::State::unavailable && r.fix)
            rows.append(r);
    std::stable_sort(rows.begin(), rows.end(), [](const SetupTruth::Row& a, const SetupTruth::Row& b) {
        return a.state == SetupTruth::Row::State::demo && b.state != SetupTruth::Row::State::demo;
    });
    out.shown = rows.mid(0, 3);
    if (rows.size() > 3) out.overflow = QStringLiteral("%1 more in Setup").arg(rows.size() - 3);
    return out;
}

QString SetupPanelTile::focus(const SetupTruth::Row& row) {
    if (row.fix && row.fix->kind == SetupTruth::Row::FixKind::connection) return row.fix->target;
    if (row.id == u"stt") return QStringLiteral("speech");
    return QStringLiteral("truth");
}

QString SetupPanelTile::buildLine(const QString& version, const QString& build) {
    return BuildInfo::line(version, build);
}

QWidget* SetupPanelTile::body(TileContext& ctx) { return new SetupTileBody(*this, ctx); }

QWidget* SetupPanelTile::foot(TileContext& ctx) {
    return new PindleButton(QStringLiteral("Open setup"), QStringLiteral("slider.horizontal.3"), PindleButton::Kind::primary,
                            false, [shell = ctx.shell] { ShellActions::openSetup(shell, QString()); });
}

void SetupPanelTile::panelOpened(TileContext&) {
    readSettings();
    readReport();
}

void SetupPanelTile::followDay(DayService& day) {
    QObject::disconnect(dayWatch_);
    dayWatch_ = connect(&day, &DayService::viewChanged, this, &SetupPanelTile::readReport);
}

void SetupPanelTile::readReport() {
    QPointer<SetupPanelTile> self(this);
    [](QPointer<SetupPanelTile> tile, QPointer<SetupModel> model) -> QCoro::Task<> {
        const SetupTruth truth = co_await TruthService::setupTruth(model.data());
        if (tile) tile->setTruth(truth);
    }(self, model_);
}

} // namespace vetra
