// Reading Gmail messages in the "full" format of about 20 KB each (a plain and an HTML part,
// two dozen headers): from the answer's JSON text to a mail message, and from the parsed JSON
// alone. The listing of a recent inbox reads up to 100 threads of such messages.
#include "VetraCore/Mail/GmailParse.h"
#include "VetraCore/Support/JSONValue.h"

#include <benchmark/benchmark.h>

using namespace vetra;

namespace {

QString b64url(const QByteArray& bytes) {
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QByteArray messageText(int n) {
    QByteArray plain, html = "<html><head><style>p{margin:0}</style></head><body>";
    for (int i = 0; plain.size() < 6500; ++i) {
        const QByteArray line = "Paragraph " + QByteArray::number(i) + " of message " +
                                QByteArray::number(n) +
                                ": the launch plan moves to Monday, caf\xC3\xA9 at 10:15, budget 18,000.\n";
        plain += line;
        html += "<p>" + line.trimmed() + "</p><br/>";
    }
    html += "</body></html>";
    JSONArray headers;
    const auto header = [&](const QString& name, const QString& value) {
        headers.append(JSONValue::object({{"name", name}, {"value", value}}));
    };
    for (int i = 0; i < 12; ++i)
        header("Received", "from mail-" + QString::number(i) + ".example (10.0.0." + QString::number(i) +
                               ") by mx.google.com with ESMTPS id x" + QString::number(n) +
                               "; Tue, 15 Sep 2026 09:30:00 -0700");
    header("From", "\"Menon, Ira\" <ira.menon@lumen.example>");
    header("To", "arjun@northbeam.example, \"Das, Rohan\" <rohan@northbeam.example>");
    header("Cc", "devika@northbeam.example");
    header("Subject", "Re: Launch plan, week " + QString::number(n));
    header("Date", "Tue, 15 Sep 2026 09:30:00 +0530");
    header("Message-ID", "<launch-" + QString::number(n) + "@lumen.example>");
    header("References", "<launch-1@lumen.example> <launch-2@lumen.example>");
    header("List-Unsubscribe", "<https://lumen.example/u>");
    header("Authentication-Results", "mx.google.com; spf=pass; dkim=pass; dmarc=pass");
    header("MIME-Version", "1.0");
    header("Content-Type", "multipart/alternative; boundary=\"b1\"");
    const JSONValue part = [&](const QString& mime, const QByteArray& data) {
        return JSONValue::object(
            {{"mimeType", mime},
             {"filename", ""},
             {"headers", JSONValue::array({JSONValue::object(
                             {{"name", "Content-Type"}, {"value", mime + "; charset=UTF-8"}})})},
             {"body", JSONValue::object({{"size", double(data.size())}, {"data", b64url(data)}})}});
    }("text/plain", plain);
    const JSONValue htmlPart = JSONValue::object(
        {{"mimeType", "text/html"}, {"filename", ""}, {"body", JSONValue::object({{"data", b64url(html)}})}});
    const JSONValue json =
        JSONValue::object({{"id", "18c2f0a9b1d4e5f" + QString::number(n % 10)},
                           {"threadId", "18c2f0a9b1d4e500"},
                           {"labelIds", JSONValue::array({"INBOX", "UNREAD", "CATEGORY_PERSONAL"})},
                           {"snippet", "Paragraph 0 of message"},
                           {"internalDate", "1789012345000"},
                           {"payload", JSONValue::object({{"mimeType", "multipart/alternative"},
                                                          {"filename", ""},
                                                          {"headers", headers},
                                                          {"body", JSONValue::object({{"size", 0}})},
                                                          {"parts", JSONValue::array({part, htmlPart})}})}});
    return *json.write();
}

const QList<QByteArray>& texts() {
    static const QList<QByteArray> list = [] {
        QList<QByteArray> out;
        for (int i = 0; i < 16; ++i)
            out.append(messageText(i));
        return out;
    }();
    return list;
}

void BM_GmailMessageFromText(benchmark::State& state) {
    qsizetype i = 0, bytes = 0;
    for (auto _ : state) {
        const QByteArray& text = texts().at(i++ % texts().size());
        bytes += text.size();
        benchmark::DoNotOptimize(GmailParse::message(*JSONValue::parse(text), 3, 0));
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(bytes);
    state.counters["KB per message"] = double(texts().first().size()) / 1024;
}
BENCHMARK(BM_GmailMessageFromText);

void BM_GmailMessageFromJSON(benchmark::State& state) {
    QList<JSONValue> parsed;
    for (const QByteArray& t : texts())
        parsed.append(*JSONValue::parse(t));
    qsizetype i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(GmailParse::message(parsed.at(i++ % parsed.size()), 3, 0));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GmailMessageFromJSON);

// An HTML-only message: the body comes from stripping the markup.
void BM_GmailHtmlOnlyBody(benchmark::State& state) {
    JSONValue json = *JSONValue::parse(texts().first());
    JSONObject payload = json["payload"]->members();
    payload["parts"] = JSONValue::array({payload["parts"].items().at(1)});
    JSONObject top = json.members();
    top["payload"] = payload;
    const JSONValue htmlOnly(top);
    for (auto _ : state)
        benchmark::DoNotOptimize(GmailParse::message(htmlOnly, 1, 0));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GmailHtmlOnlyBody);

} // namespace

BENCHMARK_MAIN();
