#include "VetraNative/Notch/IslandChip.h"

#include "VetraCore/Notch/WingIcons.h"
#include "VetraCore/Presence/PeekFit.h"
#include "VetraCore/Support/Text.h"
#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Notch/IslandLead.h"
#include "VetraNative/Mascot/MascotLayer.h"
#include "VetraNative/Notch/IslandMoves.h"
#include "VetraNative/Theme/Theme.h"

#include <algorithm>
#include <cmath>
#include <QFontMetricsF>
#include <QLineF>

namespace vetra {

namespace {

QFont chipTitleFont() { return Theme::font(Theme::Face::display, 15, 600); }
QFont chipSubFont() { return Theme::font(Theme::Face::text, 13, 400); }

std::function<double(const QString&)> measure(const QFont& font) {
    return [metrics = QFontMetricsF(font)](const QString& text) { return metrics.horizontalAdvance(text); };
}

const QString chipHideWord = QStringLiteral("Hide");

// The longest start of `text` that, ended with "…" and its marks closed, measures at most
// `room`, cut between characters; with `last` (a closing mark of the title) after it.
QString cutToRoom(const QString& text, double room, const std::function<double(const QString&)>& measure,
                  const QString& last = {}) {
    const auto cut = [&](qsizetype n) {
        QString start = Text::graphemePrefix(text, n);
        while (start.endsWith(QLatin1Char(' ')))
            start.chop(1);
        return Text::closeMarks(start + QChar(0x2026)) + last;
    };
    qsizetype lo = 0, hi = Text::graphemeCount(text);
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (measure(cut(mid)) <= room)
            lo = mid;
        else
            hi = mid - 1;
    }
    return cut(lo);
}

// The line's title, shortened before its kept end when the whole does not fit `width`: an
// approval's folder and question mark stay on the card however long the tool's name. A long
// end keeps at most two fifths of the width (the room of a folder's name of some fifteen
// letters), so the name before it keeps a start too; each is cut between characters (a
// tool's name is often one long word).
QString keptEnd(const IslandPeekLine& line, double width, const std::function<double(const QString&)>& measure) {
    QString end = line.titleEnd;
    if (end.isEmpty() || !line.title.endsWith(end) || measure(line.title) <= width) return line.title;
    const QString head = line.title.chopped(end.size());
    const double endRoom = std::max(width * 0.4, width - measure(head) - 1);
    if (measure(end) > endRoom) {
        const bool asks = end.endsWith(QLatin1Char('?'));
        end = cutToRoom(asks ? end.chopped(1) : end, endRoom, measure, asks ? QStringLiteral("?") : QString());
    }
    // A pixel for the kerning where the two meet.
    return cutToRoom(head, width - measure(end) - 1, measure) + end;
}

// A frame given by its distance from the view's top edge.
QRectF fromTop(double viewTop, double x, double top, double width, double height) {
    return {x, viewTop - top - height, width, height};
}

} // namespace

IslandChip::IslandChip(const LayerPtr& chip) : chip_(chip) {
    title_ = TextLayer::create();
    sub_ = TextLayer::create();
    sub_->setWrapped(true);
    chip_->addSublayer(title_);
    chip_->addSublayer(sub_);
    chip_->addSublayer(musicCard_.layer());
}

void IslandChip::setShelfCard(std::shared_ptr<IslandShelfCard> card) {
    if (shelfCard_) shelfCard_->layer()->removeFromSuperlayer();
    shelfCard_ = std::move(card);
    if (shelfCard_) chip_->addSublayer(shelfCard_->layer());
}

bool IslandChip::quiet() const {
    return musicPeek_ || iconPeek_ || (shelfPeek_ && shelfCard_ && shelfLook_.kind == IslandShelfCard::Look::Kind::files);
}

void IslandChip::hideParts() {
    // The lead pet too: the music card's cover and the shelf's files sit where it stood.
    for (const LayerPtr& layer : {LayerPtr(title_), LayerPtr(sub_), leadIcon_, button_, hide_, LayerPtr(pet_)})
        if (layer) layer->setHidden(true);
}

bool IslandChip::closeMusic() {
    if (!musicPeek_) return false;
    musicPeek_ = false;
    musicCard_.hide();
    return true;
}

void IslandChip::endShelf() {
    if (!shelfPeek_) return;
    shelfPeek_ = false;
    shelfFiles_.clear();
    pressed_.reset();
    if (shelfCard_) shelfCard_->hide();
}

bool IslandChip::openMusic(IslandMode mode) {
    const bool replan = !(musicPeek_ && mode == IslandMode::peek);
    endShelf();
    iconPeek_.reset();
    musicPeek_ = true;
    return replan;
}

bool IslandChip::sizeMusic() {
    const double t = NotchLayout::pillHeight() + 6;
    const double height = std::ceil(t + 76 + 14), ink = std::ceil(t + 76);
    // The card keeps 18 at each side, 60 for the cover and 74 for the buttons: a pill of its
    // own width (a screen with no notch has a narrow one) would leave the title a letter.
    const double width = musicPeekWidth;
    const bool changed = height != peekHeight_ || ink != peekInk_ || width != width_;
    widthFloor_ = 0;
    heightFloor_ = peekHeight_ = height;
    width_ = width;
    peekInk_ = ink;
    return changed;
}

void IslandChip::placeMusic(const MusicCard& card, const IslandGeometry& geometry) {
    const double t = NotchLayout::pillHeight() + 6;
    const Shape& peek = geometry.peek;
    musicCard_.show(card, {peek.left + 18, geometry.height - t - 76, peek.width() - 36, 76});
}

bool IslandChip::sizeShelf(const IslandShelfCard::Look& look, const QList<ShelfPeekFile>& files, bool summoned,
                           const IslandGeometry& geometry, const NotchMetrics& metrics) {
    iconPeek_.reset();
    shelfPeek_ = true;
    shelfLook_ = look;
    shelfFiles_ = files;
    const double P = NotchLayout::pillHeight();
    const double widest = NotchLayout::chipMax(metrics, geometry.width);
    const double pillW = geometry.pill.width();
    double height, ink, wanted;
    if (look.kind == IslandShelfCard::Look::Kind::target) {
        tone_ = NoticeGlow::Tone::info();
        height = look.over ? 108 : 96;
        ink = height - 12;
        // The card sits 14 in from each side of the chip.
        const double words = shelfCard_ ? shelfCard_->targetWidth(look, int(files.size()), summoned) + 28 : 0;
        wanted = std::max(pillW + (look.over ? 88 : 56), words);
    } else {
        height = P + 6 + 40 + 14;
        ink = height - 14;
        const double row = shelfCard_ ? shelfCard_->filesWidth(files, summoned, widest) : 0;
        wanted = std::max(row, pillW + 40);
    }
    const double width = std::min(wanted, widest);
    const bool changed = height != peekHeight_ || width != width_;
    widthFloor_ = 0;
    heightFloor_ = peekHeight_ = height;
    width_ = width;
    peekInk_ = ink;
    return changed;
}

void IslandChip::placeShelf(const IslandShelfCard::Look& look, const QList<ShelfPeekFile>& files,
                            std::optional<int> selected, bool summoned, const IslandGeometry& geometry) {
    const double P = NotchLayout::pillHeight();
    const Shape& peek = geometry.peek;
    QRectF rect;
    if (look.kind == IslandShelfCard::Look::Kind::target) {
        const double h = peek.height - (P + 2) - 12;
        rect = {peek.left + 14, geometry.height - (P + 2) - h, peek.width() - 28, h};
    } else {
        rect = {peek.left, geometry.height - (P + 6) - 40, peek.width(), 40};
    }
    if (shelfCard_) shelfCard_->show(look, files, selected, summoned, rect);
}

bool IslandChip::setPeek(const IslandPeekLine& line, const Around& around, AskSpot& ask) {
    // The same peek laid out again never shrinks; another one starts afresh.
    if (around.mode != IslandMode::peek || musicPeek_ || line.icon != iconPeek_) {
        widthFloor_ = 0;
        heightFloor_ = 0;
    }
    iconPeek_ = line.icon;
    title_->setHidden(false);
    sub_->setHidden(false);
    tone_ = line.tone;

    const IslandGeometry& geometry = around.geometry;
    const double H = geometry.height;
    const double P = NotchLayout::pillHeight(), T = P + 2;
    const double chipMax = NotchLayout::chipMax(around.metrics, geometry.width);
    const QString approve = line.hold ? QStringLiteral("Hold to ") + line.yes.toLower() : line.yes;
    const double holdExtra = line.hold ? 18 : 0;
    const double yesW = IslandLead::answerWidth(approve), noW = IslandLead::answerWidth(line.no);
    const double moreW = line.more ? IslandLead::answerWidth(*line.more) + 6 : 0;
    const double buttonW = iconButtonsWidth(line.icon, around.live);
    const double reserve = line.icon ? 78 + buttonW + 14 : 78;

    // Every ask card has one size and its answers one place, whatever its words: a card that
    // comes after another never moves a button under a pointer left where it was.
    const bool fixedAsk = line.ask && !line.icon;
    const auto measureTitle = measure(chipTitleFont()), measureSub = measure(chipSubFont());
    const double textRoom = std::max(chipMax - reserve - 1, 24.0);
    const PeekFit::PeekLines fitted = PeekFit::fitPeek(keptEnd(line, textRoom, measureTitle), line.sub, textRoom,
                                                       measureTitle, measureSub, line.lines, PeekFit::Keep::start,
                                                       line.subKeepsEnd ? PeekFit::Keep::end : PeekFit::Keep::start);
    const auto n = fitted.sub.size();
    const double textH = double(std::max<qsizetype>(n, fixedAsk ? line.lines : 1)) * 19.5 + 21;
    const double full = T + (line.ask ? 37.5 : 0) + textH;
    const double height = std::max(heightFloor_, std::ceil(full + 16));
    const double ink = std::min(std::ceil(full), height);
    const double titleW = measureTitle(fitted.title);
    double subW = 0;
    for (const QString& s : fitted.sub)
        subW = std::max(subW, measureSub(s));
    const double textW = std::max(titleW, subW);
    const double buttonsW = holdExtra + yesW + 6 + noW + moreW;
    const double contentW = line.ask ? std::max(textW, buttonsW) : textW;
    const double width = fixedAsk    ? chipMax
                         : line.icon ? std::min(std::max(widthFloor_, std::ceil(reserve + std::ceil(contentW) + 1)), chipMax)
                                     : NotchLayout::chipWidth(contentW, 78, widthFloor_, chipMax);

    widthFloor_ = width;
    heightFloor_ = height;
    const bool changed = width != width_ || height != peekHeight_ || ink != peekInk_;
    width_ = width;
    peekHeight_ = height;
    peekInk_ = ink;

    // The mark, the text column and the answer row are centred in a body at least 40
    // points wider than the pill.
    const double bodyW = std::max(width_, geometry.pill.width() + 40);
    const double bodyX = geometry.width / 2 - bodyW / 2;
    const double fixed = 30 + 12 + (buttonW > 0 ? buttonW + 14 : 0);
    // An ask's text column spans the body, so its row can end at the body's fixed right.
    const double text = std::max(0.0, std::min(fixedAsk ? bodyW : std::ceil(contentW) + 1, bodyW - 36 - fixed));
    const double markX = bodyX + std::round((bodyW - fixed - text) / 2);

    if (!leadIcon_) {
        leadIcon_ = Layer::create();
        leadIcon_->setContentsGravity(ContentsGravity::ResizeAspect);
        chip_->addSublayer(leadIcon_);
    }
    const QImage lead = IslandLead::image(line, around.faces);
    leadIcon_->setContents(lead);
    leadIcon_->setFrame(fromTop(H, markX - 3, T - 6.5, 36, 36));
    leadIcon_->setHidden(lead.isNull());
    IslandLead::placePet(pet_, chip_, line, fromTop(H, markX, T - 3.5, 30, 30), !lead.isNull(), around.faces,
                         around.atlas);
    if ((!line.image.isNull() || line.symbol) && around.mode != IslandMode::peek) popLead();

    const double textX = markX + 42;
    layoutIconButtons(textX + text + 14, T + (textH - 24) / 2, H, around.live);
    // Deny, the third button and approve end where the text column ends: approve's place
    // depends on its word alone.
    const double rowW = holdExtra + yesW + 6 + noW + moreW;
    ask = AskSpot{fixedAsk ? textX + text - rowW : textX, T + textH + 10, holdExtra + yesW, noW};

    const auto& skin = spec(Theme::skin());
    title_->setFont(chipTitleFont());
    title_->setForegroundColor(Theme::skin() == Skin::eink ? Theme::ns("pill-ink", ThemeName::light) : QColor(Qt::white));
    title_->setKerning(-0.15 * skin.fonts.tracking);
    title_->setString(fitted.title);
    title_->setFrame(fromTop(H, textX, T, textW + 4, 21));
    sub_->setFont(chipSubFont());
    sub_->setForegroundColor(Theme::pillMuted());
    sub_->setLineHeight(19.5);
    sub_->setString(fitted.sub.join('\n'));
    sub_->setFrame(fromTop(H, textX, T + 21, textW + 4, double(n) * 19.5));
    return changed;
}

void IslandChip::popLead() {
    if (IslandMoves::reduced()) return;
    const double t = leadIcon_->currentTime() + 0.08;
    SpringAnimation scale("transform.scale", 0.45, 1.0, 0.8, 190, 12);
    SpringAnimation drop("transform.translation.y", 10.0, 0.0, 0.8, 190, 15);
    BasicAnimation fade("opacity", 0.0, 1.0, 0.18);
    for (auto* a : std::initializer_list<PropertyAnimation*>{&scale, &drop, &fade}) {
        a->beginTime = t;
        a->fillMode = FillMode::Backwards;
        leadIcon_->addAnimation(*a, a->keyPath());
    }
}

double IslandChip::iconButtonsWidth(const std::optional<WingIcon>& icon, std::optional<IslandLive::Kind> live) const {
    if (!icon) return 0;
    const QString word = WingIcons::buttonWord(*icon, live);
    double w = IslandLead::buttonWidth(word, true);
    if (icon->kind == WingIcon::Kind::agent) w += IslandLead::buttonWidth(chipHideWord, false) + 6;
    return w;
}

void IslandChip::layoutIconButtons(double x, double top, double viewTop, std::optional<IslandLive::Kind> live) {
    if (!button_) {
        button_ = Layer::create();
        button_->setName("chipButton");
        buttonText_ = TextLayer::create();
        hide_ = Layer::create();
        hide_->setName("chipHide");
        hideText_ = TextLayer::create();
        chip_->addSublayer(button_);
        chip_->addSublayer(hide_);
    }
    button_->setHidden(!iconPeek_);
    hide_->setHidden(!iconPeek_ || iconPeek_->kind != WingIcon::Kind::agent);
    if (!iconPeek_) return;
    if (iconPeek_->kind == WingIcon::Kind::agent) {
        IslandLead::dressButton(hide_, hideText_, chipHideWord, false);
        hide_->setFrame(fromTop(viewTop, x, top, IslandLead::buttonWidth(chipHideWord, false), 24));
        x += IslandLead::buttonWidth(chipHideWord, false) + 6;
    }
    const QString word = WingIcons::buttonWord(*iconPeek_, live);
    IslandLead::dressButton(button_, buttonText_, word, true);
    button_->setFrame(fromTop(viewTop, x, top, IslandLead::buttonWidth(word, true), 24));
}

std::optional<MusicPeek::Hit> IslandChip::musicHit(const QPointF& point) const {
    if (!musicPeek_) return std::nullopt;
    return musicCard_.hit(point);
}

std::optional<IslandShelfCard::Hit> IslandChip::shelfHit(const QPointF& point) const {
    if (!shelfPeek_ || !shelfCard_) return std::nullopt;
    return shelfCard_->hit(point);
}

void IslandChip::pressFile(const QPointF& point) {
    if (const auto hit = shelfHit(point); hit && hit->kind == IslandShelfCard::Hit::Kind::file)
        pressed_ = std::pair{hit->index, point};
}

std::optional<IslandChip::FileDrag> IslandChip::dragFile(const QPointF& point) {
    if (!pressed_) return std::nullopt;
    const auto [index, at] = *pressed_;
    if (QLineF(at, point).length() <= 3) return std::nullopt;
    pressed_.reset();
    if (index < 0 || index >= shelfFiles_.size() || !shelfFiles_[index].url) return std::nullopt;
    // The picture follows the pointer from where the file sat in the card.
    QRectF frame = shelfCard_ ? shelfCard_->frame(index).value_or(QRectF()) : QRectF();
    if (frame.isEmpty()) frame = {point.x() - 20, point.y() - 20, 40, 40};
    return FileDrag{*shelfFiles_[index].url, shelfCard_ ? shelfCard_->image(index) : QImage(), frame};
}

bool IslandChip::hideHit(const QPointF& point) const {
    // The hide button is small: a little slack around it still counts.
    return iconPeek_ && iconPeek_->kind == WingIcon::Kind::agent && hide_ && !hide_->hidden() &&
           hide_->frame().adjusted(-2, -3, 2, 3).contains(point);
}

void IslandChip::pressHide() { IslandMoves::pressBounce(hide_, hide_->bounds().center()); }

} // namespace vetra
