#include "VetraNative/GitHub/Views/GitHubTile.h"

#include "VetraCore/Panel/TileCatalog.h"
#include "VetraCore/Support/Clock.h"
#include "VetraCore/Theme/ThemeTokens.h"
#include "VetraNative/GitHub/GitHubService.h"
#include "VetraNative/Layers/FrameClock.h"
#include "VetraNative/Panel/Kit/Buttons.h"
#include "VetraNative/Panel/Kit/Choice.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Panel/Kit/IconViews.h"
#include "VetraNative/Panel/Kit/KitPresence.h"
#include "VetraNative/Panel/Kit/KitTween.h"
#include "VetraNative/Panel/Kit/Motion.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Platform/UrlOpener.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/Theme.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace vetra {

namespace gitHubTileDetail {

QColor hubInk(const QString& token, const QWidget* w) { return TokenStyle::resolved(token, tileScheme(w)); }

// A line of text in a token's colour; wraps when asked.
// A check box with its words beside it: a click on the words ticks it.
class OptInRow : public QWidget {
public:
    using QWidget::QWidget;
    QCheckBox* box = nullptr;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (box && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) box->toggle();
    }
};

class HubText : public QWidget {
public:
    HubText(QString text, QFont font, QString token, bool wraps, QWidget* parent)
        : QWidget(parent), text_(std::move(text)), font_(std::move(font)), token_(std::move(token)), wraps_(wraps) {
        setAccessibleName(text_);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(wraps_);
        setSizePolicy(policy);
    }
    const QString& text() const { return text_; }
    bool hasHeightForWidth() const override { return wraps_; }
    int heightForWidth(int w) const override {
        return QFontMetrics(font_).boundingRect(QRect(0, 0, std::max(w, 1), 10000), Qt::TextWordWrap, text_).height();
    }
    QSize sizeHint() const override {
        const QFontMetrics m(font_);
        return wraps_ ? QSize(240, heightForWidth(240)) : QSize(m.horizontalAdvance(text_) + 2, m.height());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font_);
        p.setPen(hubInk(token_, this));
        if (wraps_) p.drawText(rect(), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text_);
        else p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(font_).elidedText(text_, Qt::ElideRight, width()));
    }

private:
    QString text_;
    QFont font_;
    QString token_;
    bool wraps_;
};

QFont hubFont(Theme::Face face, double size, double weight) { return Theme::font(face, size, weight); }

QString todayKey(const QList<ContribDay>& days, double now) {
    return days.isEmpty() ? LocalCal::current().dayString(now) : days.last().date;
}

// The streak chip: a flame and "N day streak" on a veil capsule.
class FlameChip : public QWidget {
public:
    FlameChip(qint64 streak, qint64 today, QWidget* parent) : QWidget(parent), streak_(streak) {
        text_ = streak == 0 ? QStringLiteral("No streak yet")
                : streak == 1 ? QStringLiteral("1 day streak")
                              : QString::number(streak) + QStringLiteral(" day streak");
        setAccessibleName(text_);
        if (streak >= 1 && today == 0) setToolTip(QStringLiteral("One contribution today keeps it going"));
        setFixedSize(QFontMetrics(hubFont(Theme::Face::text, 12, 600)).horizontalAdvance(text_) + 11 + 5 + 18, 24);
    }
    const QString& text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(rect()), 12, 12);
        p.fillPath(capsule, hubInk(QStringLiteral("veil"), this));
        const QColor flame = streak_ >= 1 ? (monochromeLook() ? hubInk(QStringLiteral("ink"), this) : QColor::fromRgbF(0.98, 0.56, 0.22))
                                          : hubInk(QStringLiteral("muted-deep"), this);
        SymbolIcons::paint(p, QRectF(9, 6.5, 11, 11), streak_ >= 1 ? QStringLiteral("flame.fill") : QStringLiteral("flame"), flame);
        p.setFont(hubFont(Theme::Face::text, 12, 600));
        p.setPen(hubInk(QStringLiteral("ink-green"), this));
        p.drawText(QRectF(25, 0, width() - 25 - 9, height()), Qt::AlignLeft | Qt::AlignVCenter, text_);
    }

private:
    qint64 streak_;
    QString text_;
};

// The face: year total, streak chip, longest and today, the graph, the readout and legend.
class GitHubFaceView : public QWidget {
public:
    GitHubFaceView(GitHubService& service, const GitHubCalendar& calendar, QWidget* parent)
        : QWidget(parent), service_(service), calendar_(calendar) {
        const double now = Clock::now();
        today_ = todayKey(calendar.days, now);
        const auto streaks = GitHubContrib::streaks(calendar.days, today_);
        todayCount_ = GitHubContrib::count(calendar.days, today_);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        auto* header = new QHBoxLayout;
        header->setSpacing(12);
        auto* left = new QVBoxLayout;
        left->setSpacing(0);
        left->addWidget(new BigTime(GitHubContrib::grouped(GitHubContrib::yearTotal(calendar.days, today_)),
                                    BigTime::Size::small, QStringLiteral("ink"), this, true));
        left->addWidget(new HubText(QStringLiteral("contributions in ") + today_.left(4), hubFont(Theme::Face::text, 13, 500),
                                    QStringLiteral("muted-deep"), false, this));
        header->addLayout(left);
        header->addStretch(1);
        auto* right = new QVBoxLayout;
        right->setSpacing(6);
        chip_ = new FlameChip(streaks.current, todayCount_, this);
        right->addWidget(chip_, 0, Qt::AlignRight);
        right->addWidget(new HubText(QStringLiteral("Longest ") + GitHubContrib::grouped(streaks.longest) +
                                         QStringLiteral("   Today ") + GitHubContrib::grouped(todayCount_),
                                     hubFont(Theme::Face::text, 12, 500), QStringLiteral("muted-deep"), false, this),
                         0, Qt::AlignRight);
        header->addLayout(right);
        column->addLayout(header);
        graph_ = new ContribGraph(calendar.days, today_, this, calendar.fetched, &service);
        graph_->setFixedHeight(118);
        graph_->onHover = [this] { readout_->update(); };
        column->addWidget(graph_);
        readout_ = new ReadoutLine(this);
        column->addWidget(readout_);
        column->addStretch(1);
    }

    QString readout() const {
        if (graph_->hovered()) return GitHubContrib::label(*graph_->hovered());
        const double now = Clock::now();
        const QString age = GitHubContrib::ago(calendar_.fetched, now);
        if (service_.problem()) return QStringLiteral("Offline · updated ") + age;
        if (now - calendar_.fetched > 2'100'000) return QStringLiteral("Updated ") + age;
        qint64 total = 0;
        const int weeks = graph_->weeks();
        for (const auto& col : graph_->gridNow())
            for (const auto& d : col)
                if (d) total += d->count;
        return GitHubContrib::grouped(total) + QStringLiteral(" in the last ") + QString::number(weeks) + QStringLiteral(" weeks");
    }

private:
    class ReadoutLine : public QWidget {
    public:
        explicit ReadoutLine(GitHubFaceView* face) : QWidget(face), face_(face) { setFixedHeight(18); }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            const bool hovering = face_->graph_->hovered().has_value();
            p.setFont(hubFont(Theme::Face::text, 12, hovering ? 600 : 500));
            p.setPen(hubInk(hovering ? QStringLiteral("ink") : QStringLiteral("muted-deep"), this));
            // The legend at the trailing edge: Less, five steps, More.
            const QFont legendFont = hubFont(Theme::Face::text, 12, 500);
            const QFontMetrics lm(legendFont);
            const double legendW = lm.horizontalAdvance(QStringLiteral("Less")) + 2 + 3 + 5 * 9 + 4 * 3 + 3 + 2 +
                                   lm.horizontalAdvance(QStringLiteral("More"));
            p.drawText(QRectF(0, 0, width() - legendW - 8, height()), Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetrics(p.font()).elidedText(face_->readout(), Qt::ElideRight, int(width() - legendW - 8)));
            double x = width() - legendW;
            p.setFont(legendFont);
            p.setPen(hubInk(QStringLiteral("muted-deep"), this));
            p.drawText(QPointF(x, (height() + lm.ascent() - lm.descent()) / 2.0), QStringLiteral("Less"));
            x += lm.horizontalAdvance(QStringLiteral("Less")) + 5;
            const ThemeName scheme = tileScheme(this);
            for (int level = 0; level < 5; ++level) {
                QPainterPath sq;
                sq.addRoundedRect(QRectF(x, (height() - 9) / 2.0, 9, 9), 2.5, 2.5);
                p.fillPath(sq, ContribGraph::color(level, scheme));
                x += 12;
            }
            p.drawText(QPointF(x + 2, (height() + lm.ascent() - lm.descent()) / 2.0), QStringLiteral("More"));
        }

    private:
        GitHubFaceView* face_;
    };

    GitHubService& service_;
    GitHubCalendar calendar_;
    QString today_;
    qint64 todayCount_ = 0;
    FlameChip* chip_ = nullptr;
    ContribGraph* graph_ = nullptr;
    ReadoutLine* readout_ = nullptr;
};

// The head's buttons: change the name, open the profile.
class GitHubHeadActions : public QWidget {
public:
    GitHubHeadActions(GitHubTile& tile, QWidget* parent = nullptr) : QWidget(parent), tile_(tile) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        connect(&tile, &GitHubTile::changed, this, [this] { sync(); });
        connect(&tile.service(), &GitHubService::changed, this, [this] { sync(); });
        sync();
    }

private:
    void sync() {
        const auto user = tile_.service().user();
        const QString key = user ? *user + QString::number(tile_.editing()) : QString();
        if (key == built_ && !children().isEmpty()) return;
        built_ = key;
        for (auto* b : findChildren<IconButton*>(QString(), Qt::FindDirectChildrenOnly))
            delete b;
        if (!user) return;
        const bool editing = tile_.editing();
        GitHubTile* tile = &tile_;
        layout()->addWidget(new IconButton(editing ? QStringLiteral("xmark") : QStringLiteral("pencil"),
                                           editing ? QStringLiteral("Back to the graph") : QStringLiteral("Change username"),
                                           false, 30, std::nullopt, [tile] { tile->setEditing(!tile->editing()); }, this));
        if (!editing) {
            const QString url = GitHubContrib::profileURL(*user);
            layout()->addWidget(new IconButton(QStringLiteral("arrow.up.right"), QStringLiteral("Open profile"), false, 30,
                                               std::nullopt, [url] { UrlOpener::desktop().open(url, {QStringLiteral("https")}); }, this));
        }
    }
    GitHubTile& tile_;
    QString built_ = QStringLiteral("-");
};

// The name form: a title, the problem, the field and its button, and what is read from where.
QWidget* userField(GitHubTile& tile, const QString& title, const std::optional<QString>& problem, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    QFont titleFont = hubFont(Theme::Face::display, 24, 600);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, Theme::skinSpec().fonts.tracking * -0.72);
    column->addWidget(new HubText(title, titleFont, QStringLiteral("ink"), false, box));
    if (problem) {
        if (*problem == GitHubService::offline)
            column->addWidget(new HubText(QStringLiteral("No graph saved yet. It shows the moment GitHub answers."),
                                          hubFont(Theme::Face::text, 13, 400), QStringLiteral("muted-deep"), true, box));
        else
            column->addWidget(new HubText(*problem, hubFont(Theme::Face::text, 13, 400), QStringLiteral("ink-pink"), true, box));
    }
    GitHubService& s = tile.service();
    auto* field = new PindleField(s.user().value_or(QStringLiteral("Your GitHub username")), QStringLiteral("at"), {}, box);
    field->setObjectName(QStringLiteral("userName"));
    QLineEdit* input = field->input();
    QObject::connect(input, &QLineEdit::returnPressed, box, [&tile, input] { tile.save(input->text()); });
    column->addWidget(field);
    const bool offlineProblem = problem && *problem == GitHubService::offline;
    auto* button = new PindleButton(offlineProblem ? QStringLiteral("Try again") : QStringLiteral("Show graph"),
                                    offlineProblem ? QStringLiteral("arrow.clockwise") : QString(), PindleButton::Kind::primary, true,
                                    [&tile, input] {
                                        const auto user = tile.service().user();
                                        tile.save(input->text().isEmpty() && user ? *user : input->text());
                                    },
                                    box);
    column->addWidget(button, 0, Qt::AlignLeft);
    // The third-party service sees the name: asked only when the user says so here.
    // The box's own label runs on one line past the narrow tile's edge: the words wrap beside
    // it instead, and a click on them ticks it as a click on the label would.
    const QString optIn = QStringLiteral("When GitHub’s page can’t be read, ask a public contributions service "
                                         "(it is sent your username)");
    auto* fallbackRow = new OptInRow(box);
    auto* fallbackLine = new QHBoxLayout(fallbackRow);
    fallbackLine->setContentsMargins(0, 0, 0, 0);
    fallbackLine->setSpacing(6);
    auto* fallback = new QCheckBox(fallbackRow);
    fallback->setObjectName(QStringLiteral("fallback"));
    fallback->setAccessibleName(optIn);
    fallback->setChecked(s.fallbackAllowed());
    fallbackRow->box = fallback;
    QObject::connect(fallback, &QCheckBox::toggled, box, [&s](bool on) { s.setFallbackAllowed(on); });
    fallbackLine->addWidget(fallback, 0, Qt::AlignTop);
    fallbackLine->addWidget(new HubText(optIn, hubFont(Theme::Face::text, 12, 500), QStringLiteral("ink"), true, fallbackRow), 1);
    column->addWidget(fallbackRow);
    column->addStretch(1);
    column->addWidget(new HubText(QStringLiteral("Public contributions, read from github.com"), hubFont(Theme::Face::text, 12, 500),
                                  QStringLiteral("muted-deep"), false, box));
    return box;
}

} // namespace gitHubTileDetail

using namespace gitHubTileDetail;

// ---- tile ----

GitHubTile::GitHubTile(GitHubService& service, QObject* parent)
    : QObject(parent), spec_(TileCatalog::builtInSpec(QStringLiteral("github")).value_or(TileSpec{})), service_(service) {}

std::shared_ptr<Tile> GitHubTile::make(GitHubService& service) { return std::make_shared<GitHubTile>(service); }

QString GitHubTile::meta() const {
    return service_.user() && !editing_ ? QStringLiteral("@") + *service_.user() : QString();
}

QWidget* GitHubTile::body(TileContext&) { return new GitHubBody(*this); }
QWidget* GitHubTile::actions(TileContext&) { return new GitHubHeadActions(*this); }
void GitHubTile::panelOpened(TileContext&) { service_.refreshSoon(false); }
void GitHubTile::panelClosed(TileContext&) { setEditing(false); }

bool GitHubTile::escape(TileContext&) {
    if (!editing_ || !service_.user()) return false;
    setEditing(false);
    return true;
}

void GitHubTile::setEditing(bool on) {
    if (editing_ == on) return;
    editing_ = on;
    emit changed();
}

void GitHubTile::save(const QString& name) {
    if (service_.setUser(name)) setEditing(false);
}

QList<ContribDay> GitHubTile::sample(double now, int days) {
    const LocalCal cal = LocalCal::current();
    quint64 state = 11400714819323198485ull;
    QList<ContribDay> out;
    for (int i = 0; i < days; ++i) {
        const double t = cal.addDays(now, -i);
        const qint64 wd = cal.parts(t).weekday;
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        const double r = double(state % 10000) / 10000.0;
        qint64 count = 0;
        if (wd == 0 || wd == 6) count = r < 0.55 ? 0 : qint64(6 * std::pow(r, 2.2)) + 1;
        else count = r < 0.12 ? 0 : qint64(22 * std::pow(r, 2.2)) + 1;
        if (i < 16 || (i >= 40 && i <= 70)) count = std::max(count, qint64(9 * r) + 1);
        if (i == 16) count = 0;
        const int level = count == 0 ? 0 : count <= 3 ? 1 : count <= 8 ? 2 : count <= 14 ? 3 : 4;
        out.append(ContribDay{cal.dayString(t), count, level});
    }
    return out;
}

// ---- body ----

GitHubBodyCase GitHubBody::decide(bool hasUser, bool editing, bool hasOwnCalendar, bool problem, bool loading) {
    if (!hasUser) return GitHubBodyCase::welcome;
    if (editing) return GitHubBodyCase::field;
    if (hasOwnCalendar) return GitHubBodyCase::face;
    if (problem && !loading) return GitHubBodyCase::problem;
    return GitHubBodyCase::loading;
}

GitHubBody::GitHubBody(GitHubTile& tile, QWidget* parent) : QWidget(parent), tile_(tile), frame_(new QVBoxLayout(this)) {
    frame_->setContentsMargins(0, 0, 0, 0);
    connect(&tile, &GitHubTile::changed, this, [this] { refresh(); });
    connect(&tile.service(), &GitHubService::changed, this, [this] { refresh(); });
    refresh();
}

void GitHubBody::refresh() {
    const GitHubService& s = tile_.service();
    const auto own = s.mine();
    const GitHubBodyCase c = decide(s.user().has_value(), tile_.editing(), own.has_value(), s.problem().has_value(), s.loading());
    // The welcome and the form keep what is being typed until their case changes.
    QString key = QString::number(int(c));
    if (c == GitHubBodyCase::face) key += QString::number(own->fetched, 'f', 0) + s.problem().value_or(QString());
    if (c == GitHubBodyCase::problem) key += *s.problem();
    if (c == GitHubBodyCase::welcome) key += s.problem().value_or(QString());
    if (c == GitHubBodyCase::loading) key += s.user().value_or(QString());
    if (key == builtFor_ && content_) return;
    builtFor_ = key;
    case_ = c;
    rebuild();
}

void GitHubBody::rebuild() {
    QString typed;
    if (content_) {
        if (auto* field = content_->findChild<PindleField*>()) typed = field->input()->text();
        frame_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    GitHubService& s = tile_.service();
    QWidget* content = nullptr;
    switch (case_) {
    case GitHubBodyCase::welcome: {
        content = new QWidget(this);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        const double now = Clock::now();
        QList<ContribDay> days = GitHubTile::sample(now, 190);
        std::reverse(days.begin(), days.end());
        auto* graph = new ContribGraph(days, LocalCal::current().dayString(now), content);
        graph->setFixedHeight(118);
        column->addWidget(new PreviewEmpty(QStringLiteral("Your contribution graph"),
                                           QStringLiteral("Just your username. No token, nothing to install."), std::nullopt,
                                           graph, content),
                          1);
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* field = new PindleField(QStringLiteral("Your GitHub username"), QStringLiteral("at"), {}, content);
        field->setObjectName(QStringLiteral("userName"));
        field->input()->setText(typed);
        QLineEdit* input = field->input();
        GitHubTile* tile = &tile_;
        connect(input, &QLineEdit::returnPressed, content, [tile, input] { tile->save(input->text()); });
        auto* show = new PindleButton(QStringLiteral("Show"), QString(), PindleButton::Kind::primary, true,
                                      [tile, input] { tile->save(input->text()); }, content);
        show->setObjectName(QStringLiteral("show"));
        const auto syncShow = [show, input] { show->setEnabled(!input->text().trimmed().isEmpty()); };
        connect(input, &QLineEdit::textChanged, show, syncShow);
        syncShow();
        row->addWidget(field, 1);
        row->addWidget(show);
        column->addLayout(row);
        if (s.problem())
            column->addWidget(new HubText(*s.problem(), hubFont(Theme::Face::text, 13, 400), QStringLiteral("ink-pink"), false, content));
        break;
    }
    case GitHubBodyCase::field: content = userField(tile_, QStringLiteral("Whose graph"), std::nullopt, this); break;
    case GitHubBodyCase::problem:
        content = userField(tile_, *s.problem() == GitHubService::offline ? QStringLiteral("Can’t reach GitHub") : QStringLiteral("Not found"),
                            s.problem(), this);
        break;
    case GitHubBodyCase::face: content = new GitHubFaceView(s, *s.mine(), this); break;
    case GitHubBodyCase::loading: {
        content = new QWidget(this);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        auto* top = new QVBoxLayout;
        top->setSpacing(0);
        top->addWidget(new BigTime(QStringLiteral("\u2013\u2013"), BigTime::Size::small, QStringLiteral("muted-deep"), content, true));
        top->addWidget(new HubText(QStringLiteral("Reading @") + s.user().value_or(QString()) + QStringLiteral("’s graph"),
                                   hubFont(Theme::Face::text, 13, 500), QStringLiteral("muted-deep"), false, content));
        column->addLayout(top);
        auto* graph = new ContribGraph({}, LocalCal::current().dayString(Clock::now()), content);
        graph->setFixedHeight(118);
        auto* dim = new QGraphicsOpacityEffect(graph);
        dim->setOpacity(0.6);
        graph->setGraphicsEffect(dim);
        column->addWidget(graph);
        column->addStretch(1);
        break;
    }
    }
    if (auto* field = content->findChild<PindleField*>(QStringLiteral("userName")); field && case_ != GitHubBodyCase::welcome)
        field->input()->setText(typed);
    content_ = content;
    frame_->addWidget(content);
    content->show();
    kitSwapIn(content);
}

// ---- graph ----

int ContribGraph::columns(double width) { return std::clamp(int((width + 3) / 15), 1, 26); }

QColor ContribGraph::color(int level, ThemeName scheme) {
    const bool mono = monochromeLook();
    QString text = GitHubPalette::steps(scheme == ThemeName::dark, mono).value(std::clamp(level, 0, 4));
    if (mono) text = ThemeTokens::grey(text);
    const RGBA c = ThemeTokens::rgba(text);
    return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a));
}

QList<std::pair<int, QString>> ContribGraph::months(const QList<QList<std::optional<ContribDay>>>& grid) {
    static const char* const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    QList<std::pair<int, QString>> out;
    int last = -100;
    for (int c = 0; c < grid.size(); ++c) {
        std::optional<ContribDay> first;
        for (const auto& d : grid[c])
            if (d) {
                first = d;
                break;
            }
        if (!first) continue;
        bool okDay = false, okMonth = false;
        const int day = first->date.right(2).toInt(&okDay);
        const int month = first->date.mid(5, 2).toInt(&okMonth);
        if (!okDay || !okMonth || month < 1 || month > 12) continue;
        if (day < 8 && c <= int(grid.size()) - 3 && c - last >= 3) {
            out.append({c, QString::fromLatin1(names[month - 1])});
            last = c;
        }
    }
    return out;
}

ContribGraph::ContribGraph(QList<ContribDay> days, QString today, QWidget* parent, double fetched, GitHubService* service)
    : QWidget(parent), days_(std::move(days)), today_(std::move(today)), fetched_(fetched), service_(service),
      sweep_(new KitTween(this, 1)), hoverIn_(new KitTween(this, 0)), hoverOut_(new KitTween(this, 0)) {
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("Contribution graph"));
    // Hidden until the sweep only when this calendar has not swept in yet.
    shown_ = !service_ || service_->played == fetched_ || ThemeController::shared().reduceMotion();
}

void ContribGraph::showEvent(QShowEvent*) { fill(); }

void ContribGraph::fill() {
    if (!service_ || service_->played == fetched_) return;
    service_->played = fetched_;
    const MotionCurve& curve = kitMotion(Motion::spring());
    if (ThemeController::shared().reduceMotion() || !(curve.length() > 0)) {
        shown_ = true;
        sweepAt_.reset();
        update();
        return;
    }
    shown_ = false;
    update();
    // On the next turn every square grows in after its own delay.
    QTimer::singleShot(0, this, [this] {
        shown_ = true;
        sweepAt_ = currentMediaTime();
        const double total = delay(25, 6) + Motion::spring().length();
        sweep_->set(0);
        sweep_->animate(1, MotionCurve{MotionCurve::Kind::linear, 0, 1, total});
        update();
    });
}

double ContribGraph::squareShown(int column, int row) const {
    if (!shown_) return 0;
    if (!sweepAt_) return 1;
    const double t = currentMediaTime() - *sweepAt_ - delay(column, row);
    if (t <= 0) return 0;
    if (!sweep_->moving()) return 1;
    return kitMotion(Motion::spring()).at(t);
}

double ContribGraph::hoverShown(const QString& date) const {
    if (hovered_ && hovered_->date == date) return std::clamp(hoverIn_->value(), 0.0, 1.2);
    if (date == leaving_) return std::clamp(hoverOut_->value(), 0.0, 1.2);
    return 0;
}

void ContribGraph::setHovered(const std::optional<ContribDay>& day) {
    if (day == hovered_) return;
    // The day left behind shrinks back while the new one grows.
    if (hovered_) {
        leaving_ = hovered_->date;
        hoverOut_->set(hoverIn_->value());
        hoverOut_->animate(0, kitMotion(Motion::snappy()));
    }
    hovered_ = day;
    hoverIn_->set(0);
    if (day) hoverIn_->animate(1, kitMotion(Motion::snappy()));
    setToolTip(day ? GitHubContrib::label(*day) : QString());
    update();
    if (onHover) onHover();
}

const QList<QList<std::optional<ContribDay>>>& ContribGraph::gridNow() const {
    const int n = columns(width());
    if (n != gridColumns_) {
        grid_ = GitHubContrib::grid(days_, today_, n);
        gridColumns_ = n;
    }
    return grid_;
}

void ContribGraph::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int n = columns(width());
    const auto& grid = gridNow();
    const double left = width() - (n * 15 - 3);
    const ThemeName scheme = tileScheme(this);
    p.setFont(hubFont(Theme::Face::text, 12, 500));
    p.setPen(hubInk(QStringLiteral("muted-deep"), this));
    for (const auto& [c, name] : months(grid))
        p.drawText(QPointF(left + c * 15, 12), name);
    const QColor ink = hubInk(TileEnvironment::ink(this).token, this);
    for (int c = 0; c < grid.size(); ++c)
        for (int r = 0; r < 7; ++r) {
            const auto& d = grid[c][r];
            if (!d) continue;
            const double in = squareShown(c, r);
            if (in <= 0) continue;
            const QRectF sq(left + c * 15, 16 + r * 15, 12, 12);
            const bool isToday = d->date == today_;
            const double hover = hoverShown(d->date);
            // Coming in it grows from 0.4; hovered it stands 1.12 tall.
            const double scale = (0.4 + 0.6 * in) * (1 + 0.12 * hover);
            const bool plain = scale == 1 && in >= 1;
            p.save();
            if (!plain) {
                p.translate(sq.center());
                p.scale(scale, scale);
                p.translate(-sq.center());
                p.setOpacity(std::clamp(in, 0.0, 1.0));
            }
            QPainterPath path;
            path.addRoundedRect(sq, 3, 3);
            p.fillPath(path, color(d->level, scheme));
            if (scheme == ThemeName::light && d->level == 0) {
                p.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.035), 0.5));
                p.drawRoundedRect(sq.adjusted(0.25, 0.25, -0.25, -0.25), 3, 3);
            }
            if (isToday || hover > 0) {
                QColor ring = ink;
                ring.setAlphaF(float(isToday ? 1.0 : 0.55 * std::min(hover, 1.0)));
                p.setPen(QPen(ring, 1.5));
                p.setBrush(Qt::NoBrush);
                p.drawRoundedRect(sq.adjusted(-0.75, -0.75, 0.75, 0.75), 3.75, 3.75);
            }
            p.restore();
        }
}

void ContribGraph::mouseMoveEvent(QMouseEvent* e) {
    const int n = columns(width());
    const double left = width() - (n * 15 - 3);
    const int c = int(std::floor((e->position().x() - left) / 15));
    const int r = int(std::floor((e->position().y() - 16) / 15));
    std::optional<ContribDay> day;
    if (c >= 0 && c < n && r >= 0 && r < 7) day = gridNow()[c][r];
    setHovered(day);
}

void ContribGraph::leaveEvent(QEvent*) { setHovered(std::nullopt); }

} // namespace vetra
