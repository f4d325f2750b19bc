#include "VetraCore/Connections/Probes.h"

#include "VetraCore/Connections/Registry.h"
#include "VetraCore/Connections/SecretKey.h"
#include "VetraCore/Home/HubAddress.h"
#include "VetraCore/Notes/NotesFolder.h"
#include "VetraCore/Notes/VaultRules.h"
#include "VetraCore/Store/AtomicFile.h"
#include "VetraCore/Support/JSRegex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

namespace vetra::Probes {

namespace {
QString trimmed(const std::optional<QString>& text) { return text ? jsTrimmed(*text) : QString(); }

QString errorText(const std::exception& e) {
    if (const auto* t = dynamic_cast<const HTTPTransportError*>(&e)) return t->message();
    return QString::fromUtf8(e.what());
}
} // namespace

const ConnectionField& workspaceField() {
    static const ConnectionField field{
        SecretKey::anthropicWorkspace,
        QStringLiteral("Workspace ID"),
        FieldKind::text,
        true,
        QStringLiteral("wrkspc_..."),
        QStringLiteral("This key is not scoped to a workspace, so it has to name one."),
        std::nullopt};
    return field;
}

QCoro::Task<TestResult> testAnthropic(std::optional<QString> key, std::optional<QString> workspaceId,
                                      std::optional<QString> model, HTTPClient& http) {
    const QString k = trimmed(key);
    if (k.isEmpty()) co_return TestResult::fail(QStringLiteral("No API key yet."));
    const QString modelId = model && !model->isEmpty() ? *model : defaultModel;
    const QString w = trimmed(workspaceId);
    QMap<QString, QString> headers;
    headers.insert(QStringLiteral("x-api-key"), k);
    headers.insert(QStringLiteral("anthropic-version"), anthropicVersion);
    if (!w.isEmpty()) headers.insert(QStringLiteral("anthropic-workspace-id"), w);

    const auto send = [&](bool thinking) -> QCoro::Task<HTTPResponse> {
        JSONObject body{{"model", modelId},
                        {"max_tokens", 1},
                        {"messages", JSONArray{JSONValue::object({{"role", "user"}, {"content", "ping"}})}}};
        if (thinking) body.insert("thinking", JSONValue::object({{"type", "disabled"}}));
        HTTPRequest request = HTTPRequest::json(QStringLiteral("POST"), anthropicAPI, headers, body, 15);
        co_return co_await http.send(request);
    };
    const auto unreachable = [](const std::exception& e) {
        return TestResult::fail(QStringLiteral("Could not reach ") + anthropicHost + QStringLiteral(": ") +
                                errorText(e));
    };

    HTTPResponse r;
    try {
        r = co_await send(true);
        if (r.status == 400 && r.text().contains(QStringLiteral("thinking"))) r = co_await send(false);
    } catch (const std::exception& e) {
        co_return unreachable(e);
    }

    const int s = r.status;
    const QString t = r.text();
    if (s >= 200 && s <= 299)
        co_return TestResult::pass(w.isEmpty() ? QStringLiteral("Key works.")
                                               : QStringLiteral("Key works, scoped to ") + w + u'.');
    if (s == 429)
        co_return TestResult::pass(
            QStringLiteral("Key works. Rate limited right now, so Pindle will be slow."));
    if (s == 400 && t.contains(QStringLiteral("workspace"), Qt::CaseInsensitive)) {
        const QString opening =
            QStringLiteral("This key is not scoped to a workspace, so every call has to name one. ");
        const auto list = co_await listWorkspaces(k, http);
        if (list) {
            ConnectionField reveal = workspaceField();
            reveal.kind = FieldKind::choice;
            reveal.choices = *list;
            co_return TestResult{false, opening + QStringLiteral("Pick the workspace below and save."),
                                 reveal};
        }
        co_return TestResult{false, opening + QStringLiteral("Paste the workspace ID below and save."),
                             workspaceField()};
    }
    if (s == 401 || s == 403)
        co_return TestResult::fail(
            QStringLiteral("That key was rejected. Check it in the Anthropic console."));
    QString message;
    if (const auto json = r.json()) {
        message = QString::number(s);
        if (const auto error = (*json)[QStringLiteral("error")]; error && error->object())
            if (const auto m = (*error)[QStringLiteral("message")]; m && m->string()) message = *m->string();
    } else {
        message = QString::number(s) + QStringLiteral(": ") + t.left(120);
    }
    co_return TestResult::fail(message.left(160));
}

QCoro::Task<std::optional<QList<Choice>>> listWorkspaces(QString key, HTTPClient& http) {
    HTTPRequest request{QStringLiteral("GET"), anthropicWorkspaces, {}, std::nullopt, 8};
    request.headers.insert(QStringLiteral("x-api-key"), key);
    request.headers.insert(QStringLiteral("anthropic-version"), anthropicVersion);
    HTTPResponse r;
    try {
        r = co_await http.send(request);
    } catch (...) {
        co_return std::nullopt;
    }
    if (!r.ok()) co_return std::nullopt;
    const auto json = r.json();
    const auto data = json && json->object() ? (*json)[QStringLiteral("data")] : std::nullopt;
    if (!data || !data->array()) co_return std::nullopt;
    QList<Choice> out;
    for (const JSONValue& item : data->items()) {
        const auto id = item.object() ? item[QStringLiteral("id")] : std::nullopt;
        if (!id || !id->string()) continue;
        const auto name = item[QStringLiteral("name")];
        const bool named = name && name->string() && !name->string()->isEmpty();
        out.append({*id->string(), named ? *name->string() : *id->string()});
    }
    if (out.isEmpty()) co_return std::nullopt;
    co_return out;
}

QCoro::Task<TestResult> testGithub(std::optional<QString> username, HTTPClient& http) {
    const QString u = trimmed(username);
    if (u.isEmpty()) co_return TestResult::fail(QStringLiteral("No username yet."));
    const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(u, "!$&'()*+,;=:@"));
    const QString url = githubContributions + QStringLiteral("/v4/") + segment + QStringLiteral("?y=last");
    HTTPRequest request{QStringLiteral("GET"), url, {}, std::nullopt, 10};
    HTTPResponse r;
    try {
        r = co_await http.send(request);
    } catch (const std::exception& e) {
        co_return TestResult::fail(githubUnreached + errorText(e));
    }
    if (r.status == 404) co_return TestResult::fail(QStringLiteral("No GitHub user called ") + u + u'.');
    if (!r.ok())
        co_return TestResult::fail(QStringLiteral("Contribution graph answered ") +
                                   QString::number(r.status) + u'.');
    const auto json = r.json();
    const auto days = json && json->object() ? (*json)[QStringLiteral("contributions")] : std::nullopt;
    if (!days || !days->array() || days->items().isEmpty())
        co_return TestResult::fail(QStringLiteral("No contribution data for ") + u + u'.');
    const qint64 dayCount = days->items().size();
    qint64 total = dayCount;
    if (const auto t = (*json)[QStringLiteral("total")]; t && t->object() && !t->members().isEmpty()) {
        // QMap: the members come sorted by key.
        if (const auto n = t->members().first().number(); n && std::isfinite(*n) && std::abs(*n) < 9.2e18)
            total = static_cast<qint64>(*n);
    }
    co_return TestResult::pass(u + QStringLiteral(": ") + QString::number(total) +
                               QStringLiteral(" contributions over ") + QString::number(dayCount) +
                               QStringLiteral(" days."));
}

namespace {
// A field of the Home Assistant connection, to open in Setup.
std::optional<ConnectionField> hubField(const QString& key) {
    if (const ConnectionDef* def = Registry::find(ConnectionId::home_assistant))
        for (const ConnectionField& f : def->fields)
            if (f.key == key) return f;
    return std::nullopt;
}
} // namespace

QCoro::Task<TestResult> testHomeAssistant(std::optional<QString> url, std::optional<QString> token,
                                          std::optional<QString> certificate, std::optional<QString> plain,
                                          HTTPClient& http) {
    QString base = trimmed(url);
    while (base.endsWith(u'/'))
        base.chop(1);
    const QString t = trimmed(token);
    if (base.isEmpty() || t.isEmpty())
        co_return TestResult::fail(QStringLiteral("Needs both the URL and a token."));
    static const JSRe scheme(QStringLiteral("^https?://"), QStringLiteral("i"));
    if (!scheme.test(base))
        co_return TestResult::fail(QStringLiteral("The URL has to start with http or https."));
    // The token is not sent in clear to a hub off this computer unless the user said so.
    if (const auto refusal = HubAddress::plainRefusal(base, HubAddress::plainConfirmed(plain)))
        co_return TestResult{false, *refusal, hubField(SecretKey::homeAssistantPlainHTTP)};
    std::optional<QByteArray> pin;
    if (const QString typed = trimmed(certificate); !typed.isEmpty()) {
        pin = HubAddress::parseFingerprint(typed);
        if (!pin)
            co_return TestResult{false, QStringLiteral("That certificate fingerprint is not 64 hexadecimal digits."),
                                 hubField(SecretKey::homeAssistantCertificate)};
    }
    HTTPRequest request{QStringLiteral("GET"), base + QStringLiteral("/api/states"), {}, std::nullopt, 10};
    request.headers.insert(QStringLiteral("authorization"), QStringLiteral("Bearer ") + t);
    request.headers.insert(QStringLiteral("content-type"), QStringLiteral("application/json"));
    request.pinnedCertificate = pin;
    HTTPResponse r;
    try {
        r = co_await http.send(request);
    } catch (const HTTPTransportError& e) {
        if (e.certificate()) {
            const QString shown = HubAddress::fingerprintText(*e.certificate());
            const QString sentence =
                pin ? QStringLiteral("The hub's certificate is not the one pinned here. It shows SHA-256 ") + shown +
                          QStringLiteral(". If you gave the hub a new certificate, check this against it and pin it.")
                    : QStringLiteral("Home Assistant's certificate could not be verified (it looks self-signed). It "
                                     "shows SHA-256 ") +
                          shown +
                          QStringLiteral(". If that is your hub's own certificate, paste it into Certificate SHA-256 "
                                         "to trust it.");
            co_return TestResult{false, sentence, hubField(SecretKey::homeAssistantCertificate)};
        }
        co_return TestResult::fail(QStringLiteral("Could not reach ") + base + QStringLiteral(": ") + e.message());
    } catch (const std::exception& e) {
        co_return TestResult::fail(QStringLiteral("Could not reach ") + base + QStringLiteral(": ") + errorText(e));
    }
    if (r.status == 401) co_return TestResult::fail(QStringLiteral("Home Assistant rejected that token."));
    if (!r.ok())
        co_return TestResult::fail(QStringLiteral("Home Assistant answered ") + QString::number(r.status) +
                                   u'.');
    const auto json = r.json();
    const qsizetype n = json && json->array() ? json->items().size() : 0;
    co_return TestResult::pass(QString::number(n) + (n == 1 ? QStringLiteral(" entity visible.") : QStringLiteral(" entities visible.")));
}

TestResult testObsidian(const std::optional<QString>& vaultPath) {
    const QString v = trimmed(vaultPath);
    if (v.isEmpty()) return TestResult::fail(QStringLiteral("No vault folder chosen."));
    const QFileInfo info(v);
    if (!info.exists()) return TestResult::fail(QStringLiteral("That folder does not exist."));
    if (!info.isDir()) return TestResult::fail(QStringLiteral("That path is not a folder."));
    const QString notes = VaultRules::notesFolder(v);
    const QString probe = notes + QStringLiteral("/.vetra-write-test.md");
    const QByteArray probePath = QFile::encodeName(probe);
    // The probe goes where the note writer writes, by the same checks: a planted link at a
    // folder or at the probe's own name would otherwise be written through, outside the vault,
    // and the row would say the vault is writable while real notes are refused.
    if (const int refused = NotesFolder::make(v))
        return TestResult::fail(QStringLiteral("Cannot write there: ") + qt_error_string(refused));
    // unlink takes away a link itself, never what it points at.
    ::unlink(probePath.constData());
    AtomicWrite how;
    how.hidden = true;
    how.exclusive = true;
    int error = 0;
    if (!writeFileAtomically(probe, QByteArrayLiteral("# Pindle write test\n"), how, &error)) {
        // Only a probe this test made is taken away: an exclusive write that failed made none.
        return TestResult::fail(QStringLiteral("Cannot write there: ") + qt_error_string(error ? error : EEXIST));
    }
    struct stat st {};
    if (::lstat(probePath.constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        ::unlink(probePath.constData());
        return TestResult::pass(QStringLiteral("Writable. Notes go to ") + notes + u'.');
    }
    return TestResult::fail(QStringLiteral("The test note did not appear."));
}

} // namespace vetra::Probes
