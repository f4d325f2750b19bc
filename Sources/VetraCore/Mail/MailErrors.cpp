#include "VetraCore/Mail/MailErrors.h"

#include "VetraCore/Mail/GmailError.h"
#include "VetraCore/Support/HTTPClient.h"
#include "VetraCore/Support/JSRegex.h"

#include <QUrl>

namespace vetra {

QString describeError(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const MailFailure& e) {
        return e.description();
    } catch (const GmailError& e) {
        return e.description();
    } catch (const HTTPTransportError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

MailFailure::MailFailure(QString description)
    : description_(std::move(description)), what_(description_.toUtf8()) {}

namespace mailidsdetail {
// What of a refused id is worth showing: printable characters only, and not too many.
QString shownId(const QString& id) {
    QString out;
    for (QChar c : id)
        out.append(c.isPrint() ? c : QChar(u'?'));
    return jsPrefix(out, 80);
}
} // namespace mailidsdetail

MailIdError::MailIdError(const QString& what, const QString& id)
    : MailFailure(QStringLiteral("Refused the ") + what + QStringLiteral(" id \"") +
                  mailidsdetail::shownId(id) +
                  QStringLiteral("\": a mailbox id is 1 to 64 letters, digits, '-' or '_'.")) {}

bool MailIds::valid(const QString& id) {
    if (id.isEmpty() || id.size() > 64) return false;
    for (QChar c : id) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                        u == u'-' || u == u'_';
        if (!ok) return false;
    }
    return true;
}

QString MailIds::checked(const QString& what, const QString& id) {
    if (!valid(id)) throw MailIdError(what, id);
    return id;
}

QString MailIds::pathPart(const QString& what, const QString& id) {
    return QString::fromLatin1(QUrl::toPercentEncoding(checked(what, id)));
}

} // namespace vetra
