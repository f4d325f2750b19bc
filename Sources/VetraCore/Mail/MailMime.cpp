#include "VetraCore/Mail/MailMime.h"

#include "VetraCore/Support/JSRegex.h"

#include <QStringList>

#include <memory>
#include <unicode/ucnv.h>

namespace vetra {

namespace mailmimedetail {

bool isUtf8Name(const QString& name) {
    return name.isEmpty() || name == QLatin1String("utf-8") || name == QLatin1String("utf8") ||
           name == QLatin1String("us-ascii") || name == QLatin1String("ascii");
}

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};

std::optional<QString> viaIcu(const QByteArray& bytes, const QString& charset) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> converter(
        ucnv_open(charset.toLatin1().constData(), &status));
    if (U_FAILURE(status) || !converter) return std::nullopt;
    // At most one UTF-16 unit pair per byte, plus room for the terminator ICU may write.
    QString out(bytes.size() * 2 + 2, Qt::Uninitialized);
    status = U_ZERO_ERROR;
    const int32_t length =
        ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(out.data()), int32_t(out.size()),
                      bytes.constData(), int32_t(bytes.size()), &status);
    if (U_FAILURE(status)) return std::nullopt;
    out.truncate(length);
    return out;
}

bool atext(char16_t c) {
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) return true;
    return QStringView(u"!#$%&'*+/=?^_`{|}~-").contains(QChar(c));
}

bool dotAtom(QStringView text, bool (*allowed)(char16_t)) {
    if (text.isEmpty() || text.front() == u'.' || text.back() == u'.') return false;
    QChar previous;
    for (QChar c : text) {
        if (c == u'.') {
            if (previous == u'.') return false;
        } else if (!allowed(c.unicode())) {
            return false;
        }
        previous = c;
    }
    return true;
}

bool ldh(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-';
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The "Q" encoding of RFC 2047: "_" is a space, "=XX" an octet.
QByteArray qDecode(const QString& text) {
    QByteArray out;
    const QByteArray in = text.toLatin1();
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in.at(i);
        if (c == '_') {
            out.append(' ');
            continue;
        }
        if (c == '=' && i + 2 < in.size()) {
            const int high = hexDigit(in.at(i + 1)), low = hexDigit(in.at(i + 2));
            if (high >= 0 && low >= 0) {
                out.append(char(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

} // namespace mailmimedetail

QString MailMime::charsetOf(const QString& contentType) {
    static const JSRe charsetRE(QStringLiteral("charset\\s*=\\s*\"?([^\";\\s]+)\"?"), QStringLiteral("i"));
    const auto m = charsetRE.exec(contentType);
    if (!m || !(*m)[1]) return QString();
    return (*m)[1]->toLower();
}

QString MailMime::decodeBytes(const QByteArray& bytes, const QString& charset) {
    const QString name = charset.trimmed().toLower();
    if (!mailmimedetail::isUtf8Name(name))
        if (auto text = mailmimedetail::viaIcu(bytes, name)) return *text;
    return QString::fromUtf8(bytes);
}

QString MailMime::decodeWords(const QString& value) {
    static const JSRe word(QStringLiteral("=\\?([^?\\s]+)\\?([bBqQ])\\?([^?\\s]*)\\?="));
    const QList<JSRe::Match> found = word.matches(value);
    if (found.isEmpty()) return value;
    QString out;
    qsizetype previousEnd = 0;
    bool previousWasWord = false;
    for (const JSRe::Match& m : found) {
        const QString gap = value.mid(previousEnd, m.location - previousEnd);
        if (!(previousWasWord && gap.trimmed().isEmpty())) out += gap;
        QString charset = m[1]->toLower();
        if (const qsizetype star = charset.indexOf(u'*'); star >= 0)
            charset.truncate(star); // RFC 2231 language
        const QString payload = m[3].value_or(QString());
        QByteArray bytes;
        if (m[2]->toLower() == QLatin1String("b")) {
            auto decoded =
                QByteArray::fromBase64Encoding(payload.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded) {
                out += *m[0];
                previousEnd = m.location + m.length;
                previousWasWord = false;
                continue;
            }
            bytes = *decoded;
        } else {
            bytes = mailmimedetail::qDecode(payload);
        }
        out += decodeBytes(bytes, charset);
        previousEnd = m.location + m.length;
        previousWasWord = true;
    }
    out += value.mid(previousEnd);
    return out;
}

QString MailMime::singleLine(const QString& value) {
    static const JSRe breaks(QStringLiteral("[\\r\\n\\x{0}]+"));
    return breaks.replaceAll(value, QStringLiteral(" "));
}

QString MailMime::headerValue(const QString& value, int nameLength) {
    const QString line = singleLine(value);
    bool plain = true;
    for (QChar c : line)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E) {
            plain = false;
            break;
        }
    if (plain) return line;

    // Whole characters per word, so no word ends inside a UTF-8 sequence; 45 bytes give 60
    // base64 characters, and a word of 72 characters stays under the limit of 75.
    QStringList words;
    QByteArray chunk;
    int budget = nameLength > 0 ? std::max(9, 45 - nameLength) : 45;
    const auto flush = [&] {
        if (chunk.isEmpty()) return;
        words.append(QStringLiteral("=?UTF-8?B?") + QString::fromLatin1(chunk.toBase64()) +
                     QStringLiteral("?="));
        chunk.clear();
        budget = 45;
    };
    for (qsizetype i = 0; i < line.size();) {
        const qsizetype n = line.at(i).isHighSurrogate() && i + 1 < line.size() ? 2 : 1;
        QString character = line.mid(i, n);
        if (character.unicode()->unicode() < 0x20) character = QStringLiteral(" "); // tabs and other controls
        const QByteArray bytes = character.toUtf8();
        if (chunk.size() + bytes.size() > budget) flush();
        chunk += bytes;
        i += n;
    }
    flush();
    return words.join(QStringLiteral("\r\n "));
}

bool MailMime::isAddrSpec(const QString& text) {
    if (text.size() > 254) return false;
    const qsizetype at = text.lastIndexOf(u'@');
    if (at <= 0 || at > 64 || text.indexOf(u'@') != at) return false;
    const QStringView local = QStringView(text).left(at);
    const QStringView domain = QStringView(text).mid(at + 1);
    if (!mailmimedetail::dotAtom(local, mailmimedetail::atext)) return false;
    if (!mailmimedetail::dotAtom(domain, mailmimedetail::ldh)) return false;
    for (QStringView label : domain.split(u'.'))
        if (label.size() > 63 || label.startsWith(u'-') || label.endsWith(u'-')) return false;
    return true;
}

bool MailMime::isMessageIdBody(const QString& text) {
    if (text.isEmpty() || text.size() > 250 || !text.contains(u'@')) return false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x21 || u > 0x7E || u == u'<' || u == u'>') return false;
    }
    return true;
}

} // namespace vetra
