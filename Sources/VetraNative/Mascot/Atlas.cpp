#include "VetraNative/Mascot/Atlas.h"

#include "VetraCore/Theme/SkinSpec.h"
#include "VetraNative/Theme/Theme.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <cmath>

namespace vetra {

std::optional<QRectF> AtlasSet::rect(const QString& state, int frame) const {
    const qsizetype row = states.indexOf(state);
    if (row < 0 || cell <= 0 || image.isNull()) return std::nullopt;
    const double columns = double(image.width()) / cell;
    const double rows = double(image.height()) / cell;
    const int column = std::max(0, std::min(frame, frames - 1));
    return QRectF(column / columns, (rows - 1 - double(row)) / rows, 1 / columns, 1 / rows);
}

Atlas& Atlas::shared() {
    static Atlas* atlas = [] {
        Theme::ensureResources();
        return new Atlas(QStringLiteral(":/Mascot"));
    }();
    return *atlas;
}

Atlas::Atlas(std::optional<QString> dir) : dir_(std::move(dir)) {
    if (!dir_) return;
    QFile file(QDir(*dir_).filePath(QStringLiteral("atlas.json")));
    if (!file.open(QIODevice::ReadOnly)) return;
    const std::optional<JSONValue> root = JSONValue::parse(file.readAll());
    if (!root || root->kind() != JSONValue::Kind::Object) return;
    const std::optional<JSONValue> sets = root->member(QStringLiteral("sets"));
    if (!sets || sets->kind() != JSONValue::Kind::Object) return;
    // Every value must be an object, or the whole "sets" value is unusable.
    QHash<QString, JSONObject> out;
    for (auto it = sets->members().cbegin(); it != sets->members().cend(); ++it) {
        if (it.value().kind() != JSONValue::Kind::Object) return;
        out.insert(it.key(), it.value().members());
    }
    manifest_ = std::move(out);
}

bool Atlas::monochrome() {
    return Theme::style() == ThemeStyle::mono || spec(Theme::skin()).monochrome;
}

namespace {

// The largest number a sheet's description may hold: no image is wider or taller than this
// many pixels, so no cell, column or scale beyond it can be drawn, and products of two such
// numbers stay far inside an int.
constexpr int maxSheetNumber = 32767;

// An integral number under `key`, else the default (a value of the wrong type counts as
// missing); nothing when it lies beyond what a sheet can hold.
std::optional<int> integral(const JSONObject& o, const QString& key, int fallback) {
    const std::optional<JSONValue> v = lookupMember(o, key);
    if (!v) return fallback;
    const std::optional<double> n = v->number();
    if (!n || std::floor(*n) != *n) return fallback;
    if (std::abs(*n) > maxSheetNumber) return std::nullopt;
    return int(*n);
}

double number(const JSONObject& o, const QString& key, double fallback) {
    const std::optional<JSONValue> v = lookupMember(o, key);
    const std::optional<double> n = v ? v->number() : std::nullopt;
    return n ? *n : fallback;
}

QStringList strings(const JSONObject& o, const QString& key) {
    const std::optional<JSONValue> v = lookupMember(o, key);
    if (!v || v->kind() != JSONValue::Kind::Array) return {};
    QStringList out;
    for (const JSONValue& item : v->items()) {
        const std::optional<QString> s = item.string();
        if (!s) return {};
        out << *s;
    }
    return out;
}

// A PNG file's palette sheet, read from its chunks without decoding: a digest of what
// makes its pixel indices (the header, the compressed data, the pixel size) and its colour
// table as a decoder builds it (the palette, with the transparency chunk's alphas). Nothing
// for anything else: another colour type or depth, a broken file, or a chunk that might
// change the decoded picture (gamma, colour profiles, text).
struct PaletteSheet {
    QByteArray layout;
    QList<QRgb> colours;
};

std::optional<PaletteSheet> paletteSheet(const QByteArray& bytes) {
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    if (!bytes.startsWith(signature)) return std::nullopt;
    QCryptographicHash layout(QCryptographicHash::Blake2s_128);
    QByteArray palette;
    QByteArray alphas;
    bool header = false;
    bool end = false;
    for (qsizetype at = signature.size(); !end;) {
        if (at + 12 > bytes.size()) return std::nullopt;
        const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + at);
        const quint32 length = quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
        if (length > quint32(bytes.size() - at - 12)) return std::nullopt;
        const QByteArray type = bytes.mid(at + 4, 4);
        const QByteArrayView body(bytes.constData() + at + 8, qsizetype(length));
        if (type == "IHDR") {
            // 8 bits per index, colour type 3 (palette).
            if (header || length != 13 || body[8] != 8 || body[9] != 3) return std::nullopt;
            header = true;
        } else if (!header) {
            return std::nullopt;
        } else if (type == "PLTE") {
            if (length % 3 != 0 || length == 0 || length > 768) return std::nullopt;
            palette = body.toByteArray();
        } else if (type == "tRNS") {
            alphas = body.toByteArray();
        } else if (type == "IEND") {
            end = true;
        } else if (type != "IDAT" && type != "pHYs") {
            return std::nullopt;
        }
        if (type == "IHDR" || type == "IDAT" || type == "pHYs") {
            layout.addData(QByteArrayView(type));
            layout.addData(body);
        }
        at += 12 + qsizetype(length);
    }
    const qsizetype count = palette.size() / 3;
    if (count == 0 || alphas.size() > count) return std::nullopt;
    PaletteSheet out;
    out.layout = layout.result();
    out.colours.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const auto c = [&](qsizetype k) { return int(uchar(palette[3 * i + k])); };
        out.colours.append(qRgba(c(0), c(1), c(2), i < alphas.size() ? int(uchar(alphas[i])) : 255));
    }
    return out;
}

// `owner`'s pixels under another colour table, without a copy: the new image keeps the
// owner's data alive and, its data being read-only, copies it before any write.
QImage recoloured(const QImage& owner, const QList<QRgb>& colours) {
    auto* keep = new QImage(owner);
    QImage out(keep->constBits(), keep->width(), keep->height(), keep->bytesPerLine(), keep->format(),
               [](void* info) { delete static_cast<QImage*>(info); }, keep);
    out.setColorTable(colours);
    out.setDotsPerMeterX(owner.dotsPerMeterX());
    out.setDotsPerMeterY(owner.dotsPerMeterY());
    return out;
}

} // namespace

QImage Atlas::picture(const QByteArray& bytes, const QString& path) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // Told the format by its file's suffix and not to guess, the reader goes straight to its
    // own decoder: guessing would first open every image plug-in installed to ask each one.
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    QImageReader reader(&buffer, format);
    if (!format.isEmpty()) reader.setAutoDetectImageFormat(false);
    return reader.read();
}

QByteArray Atlas::bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Atlas::prefetch(const QStringList& names) {
    if (!dir_ || early_) return;
    QStringList paths;
    for (const QString& name : names) {
        const auto entry = manifest_.constFind(name);
        if (entry == manifest_.cend()) continue;
        const std::optional<JSONValue> file = lookupMember(*entry, QStringLiteral("file"));
        if (const std::optional<QString> fileName = file ? file->string() : std::nullopt)
            paths << QDir(*dir_).filePath(*fileName);
    }
    if (paths.isEmpty()) return;
    earlyReads_ = std::make_shared<QHash<QString, Read>>();
    early_ = std::make_unique<SerialQueue>(QStringLiteral("app.pindle.sheets"));
    early_->async([paths, reads = earlyReads_] {
        for (const QString& path : paths) {
            QByteArray bytes = bytesOf(path);
            QImage image = picture(bytes, path);
            reads->insert(path, Read{std::move(bytes), std::move(image)});
        }
    });
}

void Atlas::settle() {
    if (!early_) return;
    early_->finish(10000);
    early_.reset();
}

QImage Atlas::decode(const QString& path) {
    settle();
    Read got;
    if (earlyReads_) {
        got = earlyReads_->take(path);
        if (earlyReads_->isEmpty()) earlyReads_.reset();
    }
    if (got.bytes.isEmpty()) got.bytes = bytesOf(path);
    if (got.bytes.isEmpty()) return {};
    const std::optional<PaletteSheet> sheet = paletteSheet(got.bytes);
    if (sheet) {
        if (const auto it = layouts_.constFind(sheet->layout); it != layouts_.cend())
            return recoloured(*it, sheet->colours);
    }
    // A sheet read ahead comes decoded; one whose pixels are known already is never decoded.
    QImage image = got.image.isNull() ? picture(got.bytes, path) : std::move(got.image);
    // Shared only when the decoder built exactly the colour table read from the chunks.
    if (sheet && !image.isNull() && image.format() == QImage::Format_Indexed8 && image.colorTable() == sheet->colours)
        layouts_.insert(sheet->layout, image);
    return image;
}

std::optional<AtlasSet> Atlas::set(const QString& name) { return set(name, monochrome()); }

std::optional<AtlasSet> Atlas::set(const QString& name, bool mono) {
    const QString key = mono ? name + QStringLiteral("|mono") : name;
    if (const auto it = sets_.constFind(key); it != sets_.cend()) return *it;
    const auto entry = manifest_.constFind(name);
    if (entry == manifest_.cend() || !dir_) return std::nullopt;
    const JSONObject& d = *entry;
    const std::optional<JSONValue> file = lookupMember(d, QStringLiteral("file"));
    const std::optional<QString> fileName = file ? file->string() : std::nullopt;
    if (!fileName) return std::nullopt;

    AtlasSet out;
    const auto cell = integral(d, QStringLiteral("cell"), 40);
    const auto scale = integral(d, QStringLiteral("scale"), 2);
    const auto frames = integral(d, QStringLiteral("frames"), 1);
    const auto rest = integral(d, QStringLiteral("rest"), 0);
    // A number no image can hold makes the set unusable (and would overflow the pixel
    // arithmetic of its rectangles).
    if (!cell || !scale || !frames || !rest) return std::nullopt;
    out.cell = *cell;
    out.scale = *scale;
    out.frames = *frames;
    out.rest = *rest;
    out.fps = number(d, QStringLiteral("fps"), 20);
    out.states = strings(d, QStringLiteral("states"));
    // A cell or scale of zero or less would divide by zero in every rectangle and still:
    // such a set is unusable.
    if (out.cell <= 0 || out.scale <= 0) return std::nullopt;

    QImage image = decode(QDir(*dir_).filePath(*fileName));
    if (image.isNull()) return std::nullopt;
    // Sheets come as palette images; they stay that way (a quarter of the memory, and the
    // painter reads palette pixels directly), so loading never expands them.
    if (mono) {
        std::optional<QImage> grey = Theme::greyImage(image);
        if (!grey) return std::nullopt;
        image = std::move(*grey);
    }
    out.image = std::move(image);
    sets_.insert(key, out);
    return out;
}

std::optional<QImage> Atlas::still(const QString& setName, const QString& state) {
    return still(setName, state, monochrome());
}

std::optional<QImage> Atlas::still(const QString& setName, const QString& state, bool mono) {
    const std::optional<AtlasSet> s = set(setName, mono);
    if (!s) return std::nullopt;
    const qsizetype row = s->states.indexOf(state);
    if (row < 0) return std::nullopt;
    // In 64 bits: a set made some other way than from the file may hold any numbers.
    const qint64 x = qint64(s->cell) * s->rest, y = qint64(s->cell) * row;
    const QRect sheet = s->image.rect();
    if (s->cell <= 0 || x < 0 || y < 0 || x + s->cell > sheet.width() || y + s->cell > sheet.height())
        return std::nullopt;
    const QRect crop(int(x), int(y), s->cell, s->cell);
    QImage image = s->image.copy(crop);
    const int points = s->cell / s->scale;
    if (points <= 0) return std::nullopt;
    image.setDevicePixelRatio(double(s->cell) / points);
    return image;
}

} // namespace vetra
