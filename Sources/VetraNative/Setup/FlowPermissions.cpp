#include "VetraNative/Setup/FlowPermissions.h"

#include "VetraCore/Support/Env.h"
#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Setup/Permissions.h"
#include "VetraNative/Panel/Kit/SetupKit.h"
#include "VetraNative/Theme/SymbolIcons.h"
#include "VetraNative/Theme/ThemeController.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace vetra {

namespace {

// The privacy card: a lock on a mint disc beside a title and the sentence, on a mint card.
class PrivacyCard : public QWidget {
public:
    PrivacyCard(const QString& sentence, QWidget* parent) : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14 + 36 + 12, 14, 14, 14);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(3);
        title_ = new QLabel(Setup::privacyTitle(), this);
        QFont tf = Theme::font(Theme::Face::display, 15, 600);
        tf.setLetterSpacing(QFont::AbsoluteSpacing, spec(Theme::skin()).fonts.tracking * -0.15);
        title_->setFont(tf);
        body_ = new QLabel(sentence, this);
        body_->setWordWrap(true);
        body_->setFont(Theme::font(Theme::Face::text, 13, 400));
        texts->addWidget(title_);
        texts->addWidget(body_);
        row->addLayout(texts, 1);
    }

    void setSentence(const QString& sentence) {
        if (body_->text() != sentence) body_->setText(sentence);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeName s = ThemeController::scheme();
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()), 14, 14);
        QColor mint = TokenStyle::resolved(QStringLiteral("tone-mint"), s);
        mint.setAlphaF(mint.alphaF() * 0.45);
        p.fillPath(card, mint);
        const QRectF disc(14, 14, 36, 36);
        p.setBrush(TokenStyle::resolved(QStringLiteral("tone-mint"), s));
        p.setPen(Qt::NoPen);
        p.drawEllipse(disc);
        SymbolIcons::paint(p, QRectF(disc.center() - QPointF(10, 10), QSizeF(20, 20)), QStringLiteral("lock.shield.fill"),
                           TokenStyle::resolved(QStringLiteral("ink-green"), s));
        QPalette pal = title_->palette();
        pal.setColor(QPalette::WindowText, TokenStyle::resolved(QStringLiteral("ink"), s));
        title_->setPalette(pal);
        pal.setColor(QPalette::WindowText, TokenStyle::resolved(QStringLiteral("muted"), s));
        body_->setPalette(pal);
    }

private:
    QLabel* title_;
    QLabel* body_;
};

// One permission row: the symbol on a "wash-1" square, the title over its sentence, which
// wraps to as many lines as the row's width needs (the row grows for them), then the state
// column at the trailing edge.
class PermissionRowView : public QWidget {
public:
    PermissionRowView(Setup::PermissionKind kind, QWidget* parent) : QWidget(parent), row_(Setup::permissionRow(kind)) {
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(30 + 12, 5, 0, 5);
        h->setSpacing(0);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(1);
        title_ = new QLabel(row_.title, this);
        title_->setFont(Theme::font(Theme::Face::text, 14, 600));
        line_ = new QLabel(row_.line, this);
        line_->setFont(Theme::font(Theme::Face::text, 13, 400));
        line_->setWordWrap(true);
        texts->addWidget(title_);
        texts->addWidget(line_);
        h->addLayout(texts, 1);
        state_ = new QWidget(this);
        stateLayout_ = new QHBoxLayout(state_);
        stateLayout_->setContentsMargins(8, 0, 0, 0);
        h->addWidget(state_, 0, Qt::AlignVCenter);
        setMinimumHeight(40);
        setAccessibleName(row_.title);
    }

    // No state yet: the kind is still being read.
    void setState(std::optional<Setup::PermissionGrant> state, Setup::PermissionKind kind) {
        if (shown_ && grant_ == state) return;
        shown_ = true;
        grant_ = state;
        while (QLayoutItem* item = stateLayout_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        if (!state) {
            stateLayout_->addWidget(new TagPill(FlowPermissions::checking, SetupKit::Tone::quiet));
            settable_ = false;
            update();
            return;
        }
        const Setup::PermissionGrant grant = *state;
        settable_ = grant == Setup::PermissionGrant::denied && FlowPermissions::settingsFor &&
                    FlowPermissions::settingsFor(kind).has_value();
        if (settable_) {
            stateLayout_->addWidget(SetupKit::button(QStringLiteral("Open Settings"), SetupKit::ButtonKind::ghost, false,
                                                     [kind] {
                                                         if (FlowPermissions::openSettings)
                                                             FlowPermissions::openSettings(kind);
                                                     }));
        } else if (grant == Setup::PermissionGrant::denied) {
            // No settings program known on this desktop: say so rather than offer a button
            // that could open nothing.
            stateLayout_->addWidget(new TagPill(QStringLiteral("Not allowed"), SetupKit::Tone::pink));
        } else {
            const SetupKit::Tone tone =
                grant == Setup::PermissionGrant::granted ? SetupKit::Tone::green : SetupKit::Tone::quiet;
            stateLayout_->addWidget(new TagPill(Setup::permissionStateWords(grant), tone));
        }
        update();
    }

    QString stateText() const {
        if (!grant_) return shown_ ? FlowPermissions::checking : QString();
        if (*grant_ != Setup::PermissionGrant::denied) return Setup::permissionStateWords(*grant_);
        return settable_ ? QStringLiteral("Open Settings") : QStringLiteral("Not allowed");
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeName s = ThemeController::scheme();
        const double cy = height() / 2.0;
        const QRectF box(0, cy - 15, 30, 30);
        QPainterPath square;
        square.addRoundedRect(box, 8, 8);
        p.fillPath(square, TokenStyle::resolved(QStringLiteral("wash-1"), s));
        SymbolIcons::paint(p, QRectF(box.center() - QPointF(7, 7), QSizeF(14, 14)), row_.symbol,
                           TokenStyle::resolved(QStringLiteral("ink"), s));
        QPalette pal = title_->palette();
        pal.setColor(QPalette::WindowText, TokenStyle::resolved(QStringLiteral("ink"), s));
        title_->setPalette(pal);
        pal.setColor(QPalette::WindowText, TokenStyle::resolved(QStringLiteral("muted"), s));
        line_->setPalette(pal);
    }

private:
    Setup::PermissionRow row_;
    QLabel* title_;
    QLabel* line_;
    QWidget* state_;
    QHBoxLayout* stateLayout_;
    std::optional<Setup::PermissionGrant> grant_;
    bool shown_ = false;
    bool settable_ = false;
};

} // namespace

std::function<std::optional<Setup::SettingsCommand>(Setup::PermissionKind)> FlowPermissions::settingsFor =
    [](Setup::PermissionKind kind) {
        return Setup::settingsCommand(
            Env::value(QStringLiteral("XDG_CURRENT_DESKTOP")).value_or(QString()), kind,
            [](const QString& program) { return !QStandardPaths::findExecutable(program).isEmpty(); });
    };

std::function<void(Setup::PermissionKind)> FlowPermissions::openSettings = [](Setup::PermissionKind kind) {
    // The desktop's own settings, at the closest page it has for the kind.
    const auto command = settingsFor ? settingsFor(kind) : std::nullopt;
    if (!command) return;
    const QString program = QStandardPaths::findExecutable(command->program);
    if (program.isEmpty() || !QProcess::startDetached(program, command->arguments))
        VLOG(QStringLiteral("setup: could not start ") + command->program);
};

FlowPermissions::FlowPermissions(Permissions& p, const QString& privacy, QWidget* parent) : QWidget(parent), p_(p) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(14);
    v->addWidget(privacy_ = new PrivacyCard(privacy, this));
    auto* rows = new QVBoxLayout();
    rows->setSpacing(0);
    for (Setup::PermissionKind kind : Setup::allPermissionKinds()) {
        auto* row = new PermissionRowView(kind, this);
        rows_.append(row);
        rows->addWidget(row);
    }
    v->addLayout(rows);
    connect(&p_, &Permissions::statesChanged, this, &FlowPermissions::sync);
    QPointer<FlowPermissions> self(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [self](Qt::ApplicationState state) {
        if (self && state == Qt::ApplicationActive && self->isVisible()) self->p_.refresh();
    });
    sync();
}

void FlowPermissions::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    p_.refresh();
}

void FlowPermissions::sync() {
    const auto& kinds = Setup::allPermissionKinds();
    for (int i = 0; i < kinds.size(); ++i)
        static_cast<PermissionRowView*>(rows_[i])->setState(
            p_.checking(kinds[i]) ? std::nullopt : std::optional(Setup::grantOf(p_.states(), kinds[i])), kinds[i]);
}

void FlowPermissions::setPrivacy(const QString& sentence) { static_cast<PrivacyCard*>(privacy_)->setSentence(sentence); }

QString FlowPermissions::stateText(Setup::PermissionKind kind) const {
    const int i = int(Setup::allPermissionKinds().indexOf(kind));
    return i < 0 ? QString() : static_cast<PermissionRowView*>(rows_[i])->stateText();
}

} // namespace vetra
