#include "VetraNative/Setup/FlowScreens.h"

#include "VetraCore/Setup/SetupRules.h"
#include "VetraCore/Shortcuts/Shortcuts.h"
#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Approve/ApproveSetup.h"
#include "VetraNative/Mascot/MusicViz.h"
#include "VetraNative/Panel/Kit/Choice.h"
#include "VetraNative/Panel/Kit/SetupKit.h"
#include "VetraNative/Setup/SetupModel.h"
#include "VetraNative/Setup/SetupPageViews.h"
#include "VetraNative/Setup/SetupRowActions.h"
#include "VetraNative/Shell/AppShortcuts.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vetra {

namespace {

QFont tracked(Theme::Face face, double size, double weight) {
    QFont f = Theme::font(face, size, weight);
    f.setLetterSpacing(QFont::AbsoluteSpacing, -0.15 * spec(Theme::skin()).fonts.tracking);
    return f;
}

// A title over a sentence of at most `maxLines` lines, wrapped at words and cut at its end
// only when even they do not hold it, painted so the wrap follows the width it is given.
// Used by the agent, approval and shortcut lines.
class TwoLines : public QWidget {
public:
    TwoLines(QString title, QString line, int maxLines, QWidget* parent)
        : QWidget(parent), title_(std::move(title)), line_(std::move(line)), maxLines_(std::max(1, maxLines)) {
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setToolTip(line_);
    }
    void setLine(const QString& line) {
        if (line == line_) return;
        line_ = line;
        setToolTip(line);
        updateGeometry();
        update();
    }
    // The sentence as it is drawn at `width`: whole words per line, the last one cut short.
    QStringList shownLines(double width) const { return wrapped(line_, QFontMetricsF(lineFont()), width, maxLines_); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const QFontMetricsF a(titleFont()), b(lineFont());
        const qsizetype n = std::max<qsizetype>(1, shownLines(width).size());
        return int(std::ceil(a.height() + 2 + n * b.height()));
    }
    QSize sizeHint() const override { return QSize(200, heightForWidth(200)); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const ThemeName s = ThemeController::scheme();
        const QFont tf = titleFont(), lf = lineFont();
        const QFontMetricsF tm(tf), lm(lf);
        p.setFont(tf);
        p.setPen(TokenStyle::resolved(QStringLiteral("ink"), s));
        p.drawText(QRectF(0, 0, width(), tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   tm.elidedText(title_, Qt::ElideRight, width()));
        p.setFont(lf);
        p.setPen(TokenStyle::resolved(QStringLiteral("muted"), s));
        double y = tm.height() + 2;
        for (const QString& line : shownLines(width())) {
            p.drawText(QRectF(0, y, width(), lm.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += lm.height();
        }
    }

private:
    static QFont titleFont() { return tracked(Theme::Face::display, 15, 600); }
    static QFont lineFont() { return Theme::font(Theme::Face::text, 13, 400); }
    static QStringList wrapped(const QString& text, const QFontMetricsF& m, double width, int maxLines) {
        QStringList lines;
        QString current;
        const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < words.size(); ++i) {
            const QString next = current.isEmpty() ? words[i] : current + QLatin1Char(' ') + words[i];
            if (current.isEmpty() || m.horizontalAdvance(next) <= width) {
                current = next;
                continue;
            }
            if (lines.size() + 1 == maxLines) {
                // The last line holds the rest, cut at its end.
                current = (QStringList{current} + words.mid(i)).join(QLatin1Char(' '));
                break;
            }
            lines << current;
            current = words[i];
        }
        if (!current.isEmpty()) lines << m.elidedText(current, Qt::ElideRight, width);
        return lines;
    }

    QString title_, line_;
    int maxLines_;
};

// The 36-point mark of an agent row: a terminal symbol on a rounded "ground" tile.
class AgentMark : public QWidget {
public:
    explicit AgentMark(QWidget* parent) : QWidget(parent) { setFixedSize(36, 36); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeName s = ThemeController::scheme();
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), 10, 10);
        p.fillPath(tile, TokenStyle::resolved(QStringLiteral("ground"), s));
        SymbolIcons::paint(p, QRectF(9, 9, 18, 18), QStringLiteral("terminal"),
                           TokenStyle::resolved(QStringLiteral("ink"), s));
    }
};

QString approvalSentence(ApproveWire::Agent agent, const ApproveSetup& approve) {
    if (const auto message = approve.message(agent)) return message->message;
    return QStringLiteral("Ask before %1 runs a tool; answer from the pill.")
        .arg(QString::fromUtf8(ApproveWire::displayName(agent)));
}

} // namespace

const QList<Setup::RowId>& FlowAgents::agentRows() {
    static const QList<Setup::RowId> rows{Setup::RowId::claude_code, Setup::RowId::codex, Setup::RowId::grok_cli};
    return rows;
}

const QList<ApproveWire::Agent>& FlowAgents::approvalAgents() {
    static const QList<ApproveWire::Agent> agents{ApproveWire::Agent::claude, ApproveWire::Agent::codex};
    return agents;
}

QString FlowAgents::detailLine(Setup::RowId row, const SetupModel& m) {
    const auto result = m.results().find(Setup::rawValue(row));
    if (result != m.results().end()) return result->message;
    const Setup::RowStatus status = m.status(row);
    if (status.state == Setup::RowState::not_set_up) return QStringLiteral("Find them looks for it on this computer.");
    return status.detail;
}

FlowAgents::FlowAgents(SetupModel& m, ApproveSetup& approve, QWidget* parent)
    : QWidget(parent), m_(m), approve_(approve) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    struct Line {
        Setup::RowId row;
        TwoLines* text;
        StatePill* pill;
    };
    auto lines = std::make_shared<QList<Line>>();
    for (Setup::RowId row : agentRows()) {
        auto* line = new QWidget(this);
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 6, 0, 6);
        h->setSpacing(14);
        h->addWidget(new AgentMark(line));
        auto* text = new TwoLines(SetupRowActions::title(row, m), detailLine(row, m), 2, line);
        details_.append({row, text});
        h->addWidget(text, 1);
        h->addSpacing(8);
        auto* pill = new StatePill(m.status(row), line);
        h->addWidget(pill, 0, Qt::AlignVCenter);
        v->addWidget(line);
        lines->append({row, text, pill});
    }
    v->addSpacing(10);
    v->addWidget(new SetupHairline(this));
    v->addSpacing(10);
    auto* label = new QLabel(QStringLiteral("Approve from the pill"), this);
    label->setFont(Theme::font(Theme::Face::text, 13, 600));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, TokenStyle::resolved(QStringLiteral("muted"), ThemeController::scheme()));
    label->setPalette(pal);
    v->addWidget(label);
    auto approvals = std::make_shared<QList<std::pair<ApproveWire::Agent, TwoLines*>>>();
    for (ApproveWire::Agent agent : approvalAgents()) {
        auto* line = new QWidget(this);
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 10, 0, 10);
        h->setSpacing(14);
        auto* text = new TwoLines(QString::fromUtf8(ApproveWire::displayName(agent)), approvalSentence(agent, approve), 2,
                                  line);
        h->addWidget(text, 1);
        ApproveSetup* a = &approve_;
        auto* toggle = new PindleToggle(
            QStringLiteral("Approve %1 from the pill").arg(QString::fromUtf8(ApproveWire::displayName(agent))),
            [a, agent] { return a->state(agent) == ApproveSetup::State::on; },
            [a, agent](bool on) {
                if (on) a->turnOn(agent);
                else a->turnOff(agent);
            },
            line);
        toggle->setObjectName(QStringLiteral("approve-") + QString::fromUtf8(ApproveWire::raw(agent)));
        h->addWidget(toggle, 0, Qt::AlignVCenter);
        // A settings file the app cannot read is never edited: the row says so instead of
        // offering a switch that would only fail.
        auto* unreadable = new TagPill(QStringLiteral("Settings unreadable"), SetupKit::Tone::pink, line);
        unreadable->setObjectName(QStringLiteral("unreadable-") + QString::fromUtf8(ApproveWire::raw(agent)));
        h->addWidget(unreadable, 0, Qt::AlignVCenter);
        const auto showState = [a, agent, toggle, unreadable] {
            const bool bad = a->state(agent) == ApproveSetup::State::unreadable;
            toggle->setVisible(!bad);
            unreadable->setVisible(bad);
            toggle->update();
        };
        showState();
        v->addWidget(line);
        approvals->append({agent, text});
        connect(&approve_, &ApproveSetup::changed, toggle, showState);
    }
    connect(&m_, &SetupModel::changed, this, [this, lines] {
        for (const Line& l : *lines) {
            l.text->setLine(detailLine(l.row, m_));
            l.pill->setStatus(m_.status(l.row));
        }
    });
    connect(&approve_, &ApproveSetup::changed, this, [this, approvals] {
        for (const auto& [agent, text] : *approvals) text->setLine(approvalSentence(agent, approve_));
    });
}

QStringList FlowAgents::shownDetail(Setup::RowId row) const {
    for (const auto& [id, text] : details_)
        if (id == row) return static_cast<const TwoLines*>(text)->shownLines(text->width());
    return {};
}

void FlowAgents::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    for (ApproveWire::Agent agent : approvalAgents()) approve_.refresh(agent);
}

const QList<ShortcutId>& FlowKeys::shown() {
    static const QList<ShortcutId> ids{ShortcutId::toggle, ShortcutId::clipboard, ShortcutId::dictate,
                                       ShortcutId::agents};
    return ids;
}

FlowKeys::FlowKeys(SetupModel& m, QWidget* parent) : QWidget(parent), m_(m) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // The welcome runs before the shortcuts start: the rows show the stored keys as the
    // desktop would take them, and a recorded key is stored for the start to hold.
    v->addWidget(SetupPageViews::shortcutRows(shown(), AppShortcuts::shared(), m.shortcutRecorder(), this));
}

void FlowKeys::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    m_.shortcutRecorder().stop();
}

} // namespace vetra

namespace vetra {

namespace {

// Five white-or-visor bars standing in a black capsule, 72 × 40.
class BarsBadge : public QWidget {
public:
    explicit BarsBadge(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("bars"));
        setFixedSize(72, 40);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath ground;
        ground.addRoundedRect(QRectF(rect()), 20, 20);
        p.fillPath(ground, Qt::black);
        const auto& heights = FlowMusic::barHeights();
        const double wide = heights.size() * 4 + (heights.size() - 1) * 3;
        double x = (width() - wide) / 2;
        const QColor colour = FlowMusic::barColour();
        for (double fraction : heights) {
            const double h = fraction * 24;
            QPainterPath bar;
            bar.addRoundedRect(QRectF(x, (height() - h) / 2, 4, h), 2, 2);
            p.fillPath(bar, colour);
            x += 4 + 3;
        }
    }
};

} // namespace

const QList<double>& FlowMusic::barHeights() {
    static const QList<double> heights{0.45, 0.75, 1.0, 0.7, 0.4};
    return heights;
}

QColor FlowMusic::barColour() {
    if (ThemeController::shared().style() == ThemeStyle::mono || spec(Theme::skin()).monochrome) return Qt::white;
    return MusicViz::visor();
}

FlowMusic::Look FlowMusic::look(AudioPermissionState state) {
    const QString refused = QStringLiteral("No sound server let Pindle read what plays. Start PipeWire or PulseAudio, then come back.");
    switch (state) {
    case AudioPermissionState::granted:
        return {QStringLiteral("Allowed"), SetupKit::Tone::green,
                QStringLiteral("The bars follow your music, tinted by the cover.")};
    case AudioPermissionState::denied:
    case AudioPermissionState::unavailable:
        // Nothing on Linux switches it off: it fails only when no sound server lets it in.
        return {QStringLiteral("Not available"), SetupKit::Tone::pink, refused};
    case AudioPermissionState::notAsked:
        return {QStringLiteral("Not asked yet"), SetupKit::Tone::quiet,
                QStringLiteral("Linux asks nothing: the bars read what the sound server plays. Without it they breathe instead.")};
    case AudioPermissionState::unknown:
        break;
    }
    // The check could not be made: nothing to promise, so it reads as a refusal to fix.
    return {QStringLiteral("Not checked yet"), SetupKit::Tone::quiet, refused};
}

FlowMusic::FlowMusic(AudioAccess& audio, QWidget* parent) : QWidget(parent), audio_(audio) {
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 8, 0, 8);
    h->setSpacing(16);
    h->addWidget(new BarsBadge(this), 0, Qt::AlignVCenter);
    auto* words = new QWidget(this);
    auto* v = new QVBoxLayout(words);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    auto* title = new QLabel(QStringLiteral("System Audio"), words);
    title->setFont(tracked(Theme::Face::display, 15, 600));
    sentence_ = new QLabel(words);
    sentence_->setObjectName(QStringLiteral("sentence"));
    sentence_->setFont(Theme::font(Theme::Face::text, 13, 400));
    sentence_->setWordWrap(true);
    const ThemeName s = ThemeController::scheme();
    QPalette ink = title->palette();
    ink.setColor(QPalette::WindowText, TokenStyle::resolved(QStringLiteral("ink"), s));
    title->setPalette(ink);
    QPalette muted = sentence_->palette();
    muted.setColor(QPalette::WindowText, TokenStyle::resolved(QStringLiteral("muted"), s));
    sentence_->setPalette(muted);
    v->addWidget(title);
    v->addWidget(sentence_);
    h->addWidget(words, 1, Qt::AlignVCenter);
    h->addSpacing(8);
    pill_ = new TagPill(QString(), SetupKit::Tone::quiet, this);
    h->addWidget(pill_, 0, Qt::AlignVCenter);
    connect(&audio_, &AudioAccess::stateChanged, this, [this] { refresh(); });
    refresh();
}

void FlowMusic::refresh() {
    const Look l = look(audio_.state());
    sentence_->setText(l.sentence);
    pill_->set(l.label, l.tone);
}

void FlowMusic::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The user may have changed it elsewhere since the step was last shown.
    const AudioPermissionState now = audio_.readPermission();
    if (now != audio_.state()) audio_.setState(now);
}

} // namespace vetra
