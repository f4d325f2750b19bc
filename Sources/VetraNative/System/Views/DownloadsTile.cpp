#include "VetraNative/System/Views/DownloadsTile.h"

#include "VetraCore/Panel/TileCatalog.h"
#include "VetraCore/Panel/TileContext.h"
#include "VetraNative/Panel/Kit/Choice.h"
#include "VetraNative/Panel/Kit/Field.h"
#include "VetraNative/Panel/Tiles/StatusText.h"
#include "VetraNative/Panel/Tiles/TileKitFrame.h"
#include "VetraNative/Panel/Tiles/TileScroll.h"
#include "VetraNative/Platform/FileManager.h"
#include "VetraNative/System/DownloadsWatcher.h"
#include "VetraNative/Theme/SymbolIcons.h"

#include <QDir>
#include <QHBoxLayout>
#include <QIcon>
#include <QMimeDatabase>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace vetra {

namespace {

// The desktop icon theme's picture of a file's type, by its name.
QIcon downloadTypeIcon(const QString& fileName) {
    static QMimeDatabase mimes;
    const QMimeType type = mimes.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull()) icon = QIcon::fromTheme(QStringLiteral("text-x-generic"));
    return icon;
}

void paintDownloadIcon(QPainter& p, const QRectF& square, const QString& fileName, ThemeName scheme) {
    const QIcon icon = downloadTypeIcon(fileName);
    if (!icon.isNull()) {
        icon.paint(&p, square.toAlignedRect());
        return;
    }
    // No icon theme: a page with its corner turned.
    p.setPen(QPen(TokenStyle::resolved(QStringLiteral("muted-deep"), scheme), 1.2));
    p.setBrush(TokenStyle::resolved(QStringLiteral("raised"), scheme));
    const QRectF page = square.adjusted(square.width() * 0.18, square.height() * 0.05, -square.width() * 0.18, -square.height() * 0.05);
    p.drawRoundedRect(page, 2, 2);
}

int wholePercent(double fraction) { return int(std::floor(std::min(fraction, 1.0) * 100)); }

// One active download: ring, name and progress, large for the lead.
QWidget* downloadRowWidget(const Download& d, bool leadRow, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(4, leadRow ? 0 : 2, 4, leadRow ? 4 : 2);
    h->setSpacing(leadRow ? 16 : 10);
    h->addWidget(leadRow ? new ProgressRing(d.fraction(), 64, 6, d.name, 34, row)
                         : new ProgressRing(d.fraction(), 32, 3, d.name, 18, row));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(leadRow ? 2 : 1);
    if (leadRow) {
        if (d.total && *d.total >= 1 && !d.stalled)
            texts->addWidget(new BigTime(DownloadsBody::headline(d), BigTime::Size::small, QStringLiteral("ink"), row, true));
        else
            texts->addWidget(new StatusText(DownloadsBody::headline(d), Theme::Face::display, 18, 600, QStringLiteral("ink"), row));
    }
    texts->addWidget(new StatusText(d.name, Theme::Face::text, 13, 500, QStringLiteral("ink"), row, Qt::ElideMiddle));
    // The lead says "Stalled" above already; its line says why.
    const QString line = leadRow && d.stalled ? QStringLiteral("Nothing has come in for a minute")
                                              : DownloadRules::progressLine(d);
    texts->addWidget(new StatusText(line, Theme::Face::text, 12, 500, QStringLiteral("muted-deep"), row));
    h->addLayout(texts, 1);
    if (!leadRow && d.fraction())
        h->addWidget(new StatusText(QString::number(wholePercent(*d.fraction())) + QLatin1Char('%'), Theme::Face::mono, 12, 600,
                                    QStringLiteral("ink"), row));
    row->setAccessibleName(d.name);
    return row;
}

} // namespace

// ---- ProgressRing ------------------------------------------------------------------------

ProgressRing::ProgressRing(std::optional<double> fraction, double size, double line, const QString& fileName,
                           double iconSize, QWidget* parent)
    : QWidget(parent), fraction_(fraction), size_(size), line_(line), fileName_(fileName), iconSize_(iconSize) {
    setFixedSize(sizeHint());
    setAccessibleName(fraction ? QStringLiteral("%1 percent").arg(wholePercent(*fraction)) : QStringLiteral("Downloading"));
}

QSize ProgressRing::sizeHint() const { return QSize(int(std::ceil(size_ + line_)), int(std::ceil(size_ + line_))); }

void ProgressRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = tileScheme(this);
    QColor ink = TileEnvironment::ink(this).resolve(scheme);
    const QRectF circle(line_ / 2, line_ / 2, size_, size_);
    QColor track = ink;
    track.setAlphaF(ink.alphaF() * 0.14);
    p.setPen(QPen(track, line_));
    p.drawEllipse(circle);
    if (!fraction_) {
        QColor dots = ink;
        dots.setAlphaF(ink.alphaF() * 0.6);
        QPen pen(dots, line_ * 0.6);
        pen.setCapStyle(Qt::RoundCap);
        pen.setDashPattern({0.1 / (line_ * 0.6), 1.8 * line_ / (line_ * 0.6)});
        p.setPen(pen);
        p.drawEllipse(circle);
    } else {
        QPen pen(ink, line_);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.drawArc(circle, 90 * 16, -int(arcFraction(*fraction_) * 360 * 16));
    }
    const QRectF icon(circle.center().x() - iconSize_ / 2, circle.center().y() - iconSize_ / 2, iconSize_, iconSize_);
    paintDownloadIcon(p, icon, fileName_, scheme);
}

// ---- DoneRow -------------------------------------------------------------------------------

DoneRow::DoneRow(const Download& d, const QString& path, std::function<void()> reveal, const TileContext& ctx,
                 QWidget* parent)
    : QAbstractButton(parent), d_(d), path_(path), ctx_(ctx) {
    setToolTip(QStringLiteral("Show in Files"));
    setAccessibleName(d.name + QStringLiteral(", show in Files"));
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [reveal = std::move(reveal)] {
        if (reveal) reveal();
    });
}

QSize DoneRow::sizeHint() const { return QSize(200, 42); }

void DoneRow::enterEvent(QEnterEvent*) {
    // Rows light up only while the panel shows.
    hover_ = ctx_.panelOpen();
    update();
}

void DoneRow::leaveEvent(QEvent*) {
    hover_ = false;
    update();
}

void DoneRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeName scheme = tileScheme(this);
    if (hover_) {
        p.setPen(Qt::NoPen);
        p.setBrush(TokenStyle::resolved(QStringLiteral("veil"), scheme));
        p.drawRoundedRect(QRectF(rect()), 12, 12);
    }
    const QRectF icon(8, (height() - 30) / 2.0, 30, 30);
    paintDownloadIcon(p, icon, d_.name, scheme);
    // The done badge over the icon's bottom trailing corner.
    const QRectF badge(icon.right() - 14 + 3, icon.bottom() - 14 + 3, 14, 14);
    p.setPen(QPen(TokenStyle::resolved(QStringLiteral("tone-mint"), scheme), 1.5));
    p.setBrush(TileEnvironment::ink(this).resolve(scheme));
    p.drawEllipse(badge.adjusted(0.75, 0.75, -0.75, -0.75));
    SymbolIcons::paint(p, badge.adjusted(3.5, 3.5, -3.5, -3.5), QStringLiteral("checkmark"),
                       TokenStyle::resolved(QStringLiteral("on-accent"), scheme));
    p.setFont(Theme::font(Theme::Face::text, 13, 500));
    p.setPen(TokenStyle::resolved(QStringLiteral("ink"), scheme));
    const QRectF text(icon.right() + 10, 0, width() - icon.right() - 10 - (hover_ ? 28 : 8), height());
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, p.fontMetrics().elidedText(d_.name, Qt::ElideMiddle, int(text.width())));
    if (hover_)
        SymbolIcons::paint(p, QRectF(width() - 8 - 11, (height() - 11) / 2.0, 11, 11), QStringLiteral("magnifyingglass"),
                           TokenStyle::resolved(QStringLiteral("muted-deep"), scheme));
}

// ---- DownloadsBody -------------------------------------------------------------------------

std::optional<Download> DownloadsBody::lead(const QList<Download>& active) {
    for (const Download& d : active)
        if (d.total && *d.total >= 1) return d;
    if (active.isEmpty()) return std::nullopt;
    return active.first();
}

QString DownloadsBody::headline(const Download& d) {
    if (d.stalled) return QStringLiteral("Stalled");
    if (!d.total || *d.total < 1) return QStringLiteral("Downloading");
    return QString::number(wholePercent(double(d.bytes) / double(*d.total))) + QLatin1Char('%');
}

DownloadsBody::DownloadsBody(DownloadsWatcher& watcher, TileContext& ctx, QWidget* parent)
    : QWidget(parent), watcher_(watcher), ctx_(ctx) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    connect(&watcher_, &DownloadsWatcher::changed, this, &DownloadsBody::rebuild);
    rebuild();
}

QWidget* DownloadsBody::list(QWidget* parent, const QList<Download>& active, const QList<Download>& recent, bool withDone) {
    // The welcome's sample (no done rows) is drawn by its preview while hidden, which a scroll
    // list never lays out: it is a plain column.
    TileScroll* list = withDone ? new TileScroll(4, parent) : nullptr;
    QWidget* scroll = list ? static_cast<QWidget*>(list) : new QWidget(parent);
    QVBoxLayout* plain = list ? nullptr : new QVBoxLayout(scroll);
    if (plain) {
        plain->setContentsMargins(0, 0, 0, 0);
        plain->setSpacing(4);
    }
    const auto add = [list, plain](QWidget* row) {
        if (list) list->addRow(row);
        else plain->addWidget(row);
    };
    names_.clear();
    const auto first = lead(active);
    if (first) {
        add(downloadRowWidget(*first, true, scroll));
        names_ << first->name;
    }
    for (const Download& d : active) {
        if (first && d.id == first->id) continue;
        add(downloadRowWidget(d, false, scroll));
        names_ << d.name;
    }
    if (withDone && !recent.isEmpty()) {
        auto* head = new StatusText(QStringLiteral("Done"), Theme::Face::text, 12, 600, QStringLiteral("muted-deep"), scroll);
        head->setContentsMargins(8, active.isEmpty() ? 0 : 8, 0, 0);
        auto* holder = new QWidget(scroll);
        auto* v = new QVBoxLayout(holder);
        v->setContentsMargins(8, active.isEmpty() ? 0 : 8, 0, 0);
        v->addWidget(head);
        add(holder);
        for (const Download& d : recent) {
            const QString path = QDir(watcher_.folder()).filePath(d.name);
            add(new DoneRow(d, path, [path] { FileManager::reveal(path); }, ctx_, scroll));
            names_ << d.name;
        }
    }
    return scroll;
}

void DownloadsBody::rebuild() {
    if (content_) content_->deleteLater();
    if (!watcher_.enabled()) {
        state_ = State::welcome;
        const QList<Download> sample = DownloadRules::active(
            {{QStringLiteral("ubuntu-24.04-desktop-amd64.iso.download"), 5'600'000'000, 8'900'000'000},
             {QStringLiteral("brand-assets.zip.crdownload"), 41'000'000, std::nullopt},
             {QStringLiteral("Team call recording.mp4.part"), 120'000'000, 610'000'000}});
        QWidget* preview = list(nullptr, sample, {}, false);
        content_ = new PreviewEmpty(QStringLiteral("Every download, as it lands"),
                                    QStringLiteral("Progress from any browser, and a click to your files."),
                                    PreviewEmpty::Action{QStringLiteral("Watch Downloads"), QStringLiteral("arrow.down.circle.fill"),
                                                         false, [w = &watcher_] { w->turnOn(); }},
                                    preview, this);
    } else if (watcher_.denied()) {
        state_ = State::denied;
        names_.clear();
        content_ = new EmptyState(QStringLiteral("Pindle cannot read the download folder %1. Check that it exists and that "
                                                 "you may open it.")
                                      .arg(QDir::toNativeSeparators(watcher_.folder())),
                                  QStringLiteral("idle"), false, std::nullopt, TileGlyph::standard(QStringLiteral("downloads")), this);
    } else if (!watcher_.active().isEmpty() || !watcher_.recent().isEmpty()) {
        state_ = State::list;
        content_ = list(this, watcher_.active(), watcher_.recent(), true);
    } else {
        state_ = State::empty;
        names_.clear();
        content_ = new EmptyState(QStringLiteral("Nothing downloading right now."), QStringLiteral("idle"), false, std::nullopt,
                                  TileGlyph::standard(QStringLiteral("downloads")), this);
    }
    column_->addWidget(content_);
}

// ---- DownloadsTile -------------------------------------------------------------------------

DownloadsTile::DownloadsTile(DownloadsWatcher* watcher)
    : spec_(TileCatalog::builtInSpec(QStringLiteral("downloads")).value_or(TileSpec{})),
      watcher_(watcher) {}

std::shared_ptr<Tile> DownloadsTile::make(DownloadsWatcher& watcher) { return std::make_shared<DownloadsTile>(&watcher); }

QString DownloadsTile::meta() const {
    qsizetype going = 0, stalled = 0;
    for (const Download& d : watcher_->active()) ++(d.stalled ? stalled : going);
    if (going > 0) return QStringLiteral("%1 going").arg(going);
    if (stalled > 0) return QStringLiteral("%1 stalled").arg(stalled);
    return {};
}

bool DownloadsTile::live() const {
    for (const Download& d : watcher_->active())
        if (!d.stalled) return true;
    return false;
}

QWidget* DownloadsTile::body(TileContext& ctx) { return new DownloadsBody(*watcher_, ctx); }

void DownloadsTile::panelOpened(TileContext&) {
    if (watcher_->denied()) watcher_->scan();
}

} // namespace vetra
