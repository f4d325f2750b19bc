#include "VetraNative/Panel/Kit/TextMeasure.h"

#include "VetraCore/Support/Text.h"

#include <QFontMetricsF>
#include <QHash>
#include <QTextLayout>

#include <algorithm>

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
    // Each line is drawn alone: the marks that hold a text's words in their order stand
    // whole in it (`Text::standAlone`).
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
        return Text::standAlone(out);
    });
}

QStringList keptEnd(const QFont& font, const QString& text, double width, int most) {
    static Memo<QStringList> memo;
    return memo.get(Key{font, text, width, most}, [&] {
        const double w = std::max(10.0, width);
        // Wrap the whole text, then keep the first lines; the last kept line is cut in the middle.
        struct Piece {
            QString text;
            qsizetype para = 0;
        };
        QList<Piece> wrapped;
        const QStringList paras = text.split(QLatin1Char('\n'));
        for (qsizetype pi = 0; pi < paras.size(); ++pi) {
            const QString& para = paras[pi];
            QTextLayout layout(para, font);
            layout.beginLayout();
            for (;;) {
                QTextLine line = layout.createLine();
                if (!line.isValid()) break;
                line.setLineWidth(w);
                wrapped.append({para.mid(line.textStart(), line.textLength()), pi});
            }
            layout.endLayout();
            if (para.isEmpty()) wrapped.append({QString(), pi});
        }
        QStringList shown;
        for (qsizetype i = 0; i < wrapped.size() && (most <= 0 || i < most); ++i)
            shown.append(wrapped[i].text);
        if (most > 0 && wrapped.size() > most) {
            // Mark the cut: the rest folds into the last line, shortened at its start so as much
            // of the command's end shows as fits (its head stands on the lines above). The
            // pieces of one line join as they stood (a wrap keeps its spaces); lines join with a
            // space.
            QString rest;
            for (qsizetype i = most - 1; i < wrapped.size(); ++i) {
                if (i > most - 1 && wrapped[i].para != wrapped[i - 1].para) rest += QLatin1Char(' ');
                rest += wrapped[i].text;
            }
            shown.last() = QFontMetricsF(font).elidedText(rest, Qt::ElideLeft, w);
        }
        // Each line is drawn alone: the marks that hold the command's words in their order
        // stand whole in it.
        return Text::standAlone(shown);
    });
}

} // namespace TextMeasure
} // namespace vetra
