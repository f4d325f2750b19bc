#include "VetraCore/Setup/SetupPageWords.h"
#include "VetraNative/Panel/Kit/SetupKit.h"
#include "VetraNative/Setup/Services/SetupSync.h"
#include "VetraNative/Setup/SetupHomeKit.h"
#include "VetraNative/Setup/SetupPageViews.h"
#include "VetraNative/Shell/ShellActions.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace vetra {

namespace {

using Row = SetupTruth::Row;

// A row's pill: what cannot work on this computer reads as Setup's rows read it.
std::pair<QString, SetupKit::Tone> truthPill(Row::State state) {
    switch (state) {
    case Row::State::live:
        return {QStringLiteral("Live"), SetupKit::Tone::green};
    case Row::State::demo:
        return {QStringLiteral("Demo"), SetupKit::Tone::demo};
    case Row::State::not_set_up:
        break;
    case Row::State::unavailable:
        return {SetupKit::stateWords(Setup::RowState::unavailable), SetupKit::Tone::quiet};
    }
    return {QStringLiteral("Not set up"), SetupKit::Tone::quiet};
}

// What a fix does: a setup row shows its page, a tile opens the panel at it, an address
// opens in the browser (https only), a sync runs once and the report is read again.
void runFix(const Row::Fix& fix, const std::function<void(const QString&)>& jump, QPointer<SetupModel> m) {
    switch (fix.kind) {
    case Row::FixKind::connection:
        if (jump) jump(fix.target);
        return;
    case Row::FixKind::card:
        ShellActions::openTile(m ? m->shell : nullptr, fix.target);
        return;
    case Row::FixKind::url:
        SetupModel::openURL(fix.target);
        return;
    case Row::FixKind::sync:
        [](QPointer<SetupModel> model) -> QCoro::Task<> {
            co_await SetupSync::syncNow(model);
            if (model) co_await model->refreshTruth();
        }(m);
        return;
    }
}

QWidget* truthRow(const Row& row, const std::function<void(const QString&)>& jump, SetupModel& model) {
    auto* w = new QWidget();
    w->setObjectName(QStringLiteral("truth-") + row.id);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(20, 12, 20, 12);
    h->setSpacing(12);
    const auto [text, tone] = truthPill(row.state);
    auto* pillBox = new QWidget(w);
    pillBox->setFixedWidth(88);
    auto* pb = new QVBoxLayout(pillBox);
    pb->setContentsMargins(0, 1, 0, 0);
    auto* pill = new TagPill(text, tone, pillBox);
    pill->setObjectName(QStringLiteral("state"));
    pb->addWidget(pill, 0, Qt::AlignLeft | Qt::AlignTop);
    pb->addStretch(1);
    h->addWidget(pillBox, 0, Qt::AlignTop);
    auto* words = new QVBoxLayout();
    words->setSpacing(2);
    words->addWidget(rowTitle(row.name, w));
    auto* detail = new SetupText(row.detail, Theme::Face::text, 13, 400, QStringLiteral("muted-deep"), w, true);
    detail->setObjectName(QStringLiteral("detail"));
    words->addWidget(detail);
    if (row.need) {
        auto* need = new SetupText(*row.need, Theme::Face::text, 13, 400, QStringLiteral("muted"), w, true);
        need->setObjectName(QStringLiteral("need"));
        words->addWidget(need);
    }
    h->addLayout(words, 1);
    if (row.fix) {
        const Row::Fix fix = *row.fix;
        QPointer<SetupModel> m(&model);
        auto* button = SetupKit::button(fix.label, SetupKit::ButtonKind::secondary, false, [fix, jump, m] { runFix(fix, jump, m); });
        button->setObjectName(QStringLiteral("fix"));
        h->addWidget(button, 0, Qt::AlignTop);
    }
    return w;
}

} // namespace

QWidget* SetupPageViews::truth(std::function<void(const QString&)> jump, SetupModel& model, QWidget* parent) {
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("truthPage"));
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    SetupModel* m = &model;
    auto* report = new Rebuilt([m, jump](QWidget* into) {
        auto* iv = new QVBoxLayout(into);
        iv->setContentsMargins(0, 0, 0, 0);
        const auto& truth = m->truth();
        auto* card = new SetupCard(std::nullopt, truth ? SetupPageWords::degradedNote(truth->degraded) : std::nullopt, into);
        card->setObjectName(QStringLiteral("truthCard"));
        if (truth) {
            for (const Row& row : truth->rows) card->addRow(truthRow(row, jump, *m));
        } else {
            auto* reading = hint(QStringLiteral("Reading what this computer actually has."), nullptr);
            reading->setContentsMargins(20, 16, 20, 16);
            card->addRow(reading);
        }
        iv->addWidget(card);
    }, page);
    // The model changes for much the report does not tell (a draft typed on another page, a
    // connection's state, a check that found what it found before): the cards are made again
    // only when the report they show changed, so a card the pointer is on, or a press the user
    // has begun on its button, is not taken away for the same card made anew.
    auto shown = std::make_shared<std::optional<SetupTruth>>(model.truth());
    QObject::connect(&model, &SetupModel::changed, report, [report, m, shown] {
        if (m->truth() == *shown) return;
        *shown = m->truth();
        report->refresh();
    });
    v->addWidget(report);
    QPointer<SetupModel> mp(&model);
    auto* again = SetupKit::button(QStringLiteral("Check again"), SetupKit::ButtonKind::secondary, false, [mp] {
        [](QPointer<SetupModel> model) -> QCoro::Task<> {
            if (model) co_await model->refreshTruth();
        }(mp);
    });
    again->setObjectName(QStringLiteral("checkAgain"));
    auto* row = controlRow({again}, 0, page);
    row->setContentsMargins(0, 16, 0, 0);
    v->addWidget(row, 0, Qt::AlignLeft);
    return page;
}

SetupPageViews::Rebuilt::Rebuilt(std::function<void(QWidget* into)> build, QWidget* parent, bool later)
    : QWidget(parent), build_(std::move(build)) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    if (later) refresh();
    else rebuild();
}

void SetupPageViews::Rebuilt::refresh() {
    if (queued_) return;
    queued_ = true;
    QPointer<Rebuilt> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        self->queued_ = false;
        self->rebuild();
    });
}

void SetupPageViews::Rebuilt::rebuild() {
    ++builds_;
    if (content_) {
        content_->hide();
        content_->deleteLater();
    }
    content_ = new QWidget(this);
    if (build_) build_(content_);
    layout()->addWidget(content_);
}

} // namespace vetra
