#include "VetraNative/Panel/Kit/TextMeasure.h"

#include <QFontMetricsF>
#include <QHash>
#include <QTextLayout>

namespace vetra {
namespace TextMeasure {

namespace {

// Enough for the labels of a full agents screen; a panel showing new texts all day lets the
// oldest go in one sweep rather than keep every text it ever showed.
constexpr qsizetype kept = 4096;

// A text in a font, with what else the answer depends on (a width, a mode).
struct Key {
    QFont font;
    QString text;
    double width = 0;
    int more = 0;
    bool operator==(const Key& o) const { return width == o.width && more == o.more && text == o.text && font == o.font; }
};
size_t qHash(const Key& k, size_t seed = 0) noexcept { return qHashMulti(seed, k.font, k.text, k.width, k.more); }

template <typename Value> class Memo {
public:
    template <typename Make> const Value& get(const Key& key, Make&& make) {
        auto it = values_.constFind(key);
        if (it != values_.cend()) return *it;
        if (values_.size() >= kept) values_.clear();
        return *values_.insert(key, make());
    }

private:
    QHash<Key, Value> values_;
};

} // namespace

double advance(const QFont& font, const QString& text) {
    static Memo<double> memo;
    return memo.get(Key{font, text}, [&] { return QFontMetricsF(font).horizontalAdvance(text); });
}

QString elided(const QFont& font, const QString& text, Qt::TextElideMode mode, double width) {
    static Memo<QString> memo;
    return memo.get(Key{font, text, width, int(mode)}, [&] { return QFontMetricsF(font).elidedText(text, mode, width); });
}

QStringList wrapped(const QFont& font, const QString& text, double width, int lines) {
    static Memo<QStringList> memo;
    return memo.get(Key{font, text, width, lines}, [&] {
        QStringList out;
        QTextLayout layout(text, font);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(width);
            if (out.size() == lines - 1) {
                out.append(QFontMetricsF(font).elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width));
                break;
            }
            out.append(text.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        return out;
    });
}

} // namespace TextMeasure
} // namespace vetra
