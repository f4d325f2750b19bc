#include "VetraNative/Mail/AnthropicModel.h"
#include "../../VetraCore/Connections/FakeHTTP.h"
#include "Support/LocalHTTP.h"
#include "VetraCore/Connections/MemorySlot.h"
#include "VetraCore/Connections/Vault.h"
#include "VetraCore/Mail/MailErrors.h"
#include "VetraNative/Support/NetworkHTTP.h"

#include <gtest/gtest.h>

using namespace vetra;
using namespace vetra::test;

namespace {

struct ModelRig {
    LocalHTTP server;
    NetworkHTTP http;
    QList<LocalHTTP::Reply> replies;
    ModelRig() {
        server.answer = [this](const LocalHTTP::Seen&) {
            return replies.size() > 1 ? replies.takeFirst()
                                      : replies.value(0, LocalHTTP::Reply{500, "{}"});
        };
    }
    AnthropicModel model(std::optional<QString> workspace = std::nullopt) {
        return AnthropicModel("claude-sonnet-5", "sk-test-key", workspace, http, 4096,
                              server.url("/v1/messages"));
    }
    void reply(int status, const QByteArray& body) { replies.append(LocalHTTP::Reply{status, body}); }
    JSONValue sentBody(int i) const { return *JSONValue::parse(server.seen.at(i).body); }
};

QString failureOf(const std::exception_ptr& e) { return describeError(e); }
int statusOf(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const AnthropicModel::APIError& a) {
        return a.status();
    } catch (...) {
    }
    return -1;
}

const QByteArray toolAnswer =
    R"({"content":[{"type":"text","text":"thinking aloud"},{"type":"tool_use","name":"other","input":{"results":[]}},)"
    R"({"type":"tool_use","name":"json","input":{"second":true}}]})";

} // namespace

TEST(AnthropicModel, ObjectRequestShapeAndTheFirstToolCall) {
    ModelRig rig;
    rig.reply(200, toolAnswer);
    AnthropicModel model = rig.model(QString(""));
    const JSONValue schema = JSONValue::object({{"type", "object"}});
    const auto r = run(model.generateObject("sys", "the prompt", schema));
    ASSERT_TRUE(r.value) << failureOf(r.error).toStdString();
    EXPECT_EQ(*r.value, JSONValue::object({{"results", JSONArray{}}}));

    const LocalHTTP::Seen& seen = rig.server.seen[0];
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.path, "/v1/messages");
    EXPECT_EQ(seen.headers.value("x-api-key"), "sk-test-key");
    EXPECT_EQ(seen.headers.value("anthropic-version"), "2023-06-01");
    EXPECT_EQ(seen.headers.value("content-type"), "application/json");
    EXPECT_FALSE(seen.headers.contains("anthropic-workspace-id"));
    const JSONValue body = rig.sentBody(0);
    EXPECT_EQ(body.members().keys(),
              QStringList({"max_tokens", "messages", "model", "system", "thinking", "tool_choice", "tools"}));
    EXPECT_TRUE(seen.body.contains("\"max_tokens\":4096"));
    EXPECT_EQ(body["thinking"], JSONValue::object({{"type", "disabled"}}));
    EXPECT_EQ(body["messages"],
              JSONValue::array({JSONValue::object({{"role", "user"}, {"content", "the prompt"}})}));
    EXPECT_EQ(
        body["tools"],
        JSONValue::array({JSONValue::object(
            {{"name", "json"}, {"description", "Respond with a JSON object."}, {"input_schema", schema}})}));
    EXPECT_EQ(body["tool_choice"], JSONValue::object({{"type", "tool"}, {"name", "json"}}));
}

TEST(AnthropicModel, WorkspaceHeaderWhenGiven) {
    ModelRig rig;
    rig.reply(200, toolAnswer);
    AnthropicModel model = rig.model(QString("wrkspc_1"));
    run(model.generateObject("s", "p", JSONValue::object({})));
    EXPECT_EQ(rig.server.seen[0].headers.value("anthropic-workspace-id"), "wrkspc_1");
}

TEST(AnthropicModel, NoUsableToolCallIsAFailure) {
    for (const QByteArray& body :
         {QByteArray(R"({"content":[{"type":"tool_use","name":"json"},{"type":"tool_use","input":{}}]})"),
          QByteArray(R"({"content":[{"type":"text","text":"no"}]})"), QByteArray(R"({"content":{}})"),
          QByteArray("not json")}) {
        ModelRig rig;
        rig.reply(200, body);
        AnthropicModel model = rig.model();
        const auto r = run(model.generateObject("s", "p", JSONValue::object({})));
        EXPECT_FALSE(r.value) << body.toStdString();
        EXPECT_EQ(failureOf(r.error), "No object generated: the model returned no json tool call.");
        EXPECT_EQ(statusOf(r.error), 200);
    }
}

TEST(AnthropicModel, AThinkingRefusalIsRetriedOnceWithoutIt) {
    ModelRig rig;
    rig.reply(400, R"({"error":{"message":"thinking is not supported by this model"}})");
    rig.reply(200, toolAnswer);
    AnthropicModel model = rig.model();
    ASSERT_TRUE(run(model.generateObject("s", "p", JSONValue::object({}))).value);
    ASSERT_EQ(rig.server.seen.size(), 2);
    EXPECT_TRUE(rig.sentBody(0).members().contains("thinking"));
    EXPECT_FALSE(rig.sentBody(1).members().contains("thinking"));

    ModelRig twice;
    twice.reply(400, R"({"error":{"message":"thinking is not supported"}})");
    twice.reply(400, R"({"error":{"message":"still bad"}})");
    AnthropicModel again = twice.model();
    const auto r = run(again.generateText("s", "p"));
    EXPECT_EQ(failureOf(r.error), "still bad");
    EXPECT_EQ(statusOf(r.error), 400);
    EXPECT_EQ(twice.server.seen.size(), 2);

    ModelRig capital;
    capital.reply(400, R"({"error":{"message":"Thinking is off"}})");
    AnthropicModel other = capital.model();
    EXPECT_EQ(failureOf(run(other.generateText("s", "p")).error), "Thinking is off");
    EXPECT_EQ(capital.server.seen.size(), 1);
}

TEST(AnthropicModel, ErrorMessages) {
    ModelRig rig;
    rig.reply(529, QByteArray(R"({"error":{"message":")") + QByteArray(300, 'x') + "\"}}");
    AnthropicModel model = rig.model();
    EXPECT_EQ(failureOf(run(model.generateText("s", "p")).error), QString(160, 'x'));
    ModelRig html;
    html.reply(502, "<html>Bad gateway</html>");
    AnthropicModel other = html.model();
    const auto r = run(other.generateText("s", "p"));
    EXPECT_EQ(failureOf(r.error), "502");
    EXPECT_EQ(statusOf(r.error), 502);
}

TEST(AnthropicModel, TextJoinsTheTextBlocks) {
    ModelRig rig;
    rig.reply(
        200,
        R"({"content":[{"type":"text","text":"Hello "},{"type":"tool_use","input":{}},{"type":"text","text":"there"}]})");
    AnthropicModel model = rig.model();
    EXPECT_EQ(run(model.generateText("s", "p")).value, QString("Hello there"));
    const JSONValue body = rig.sentBody(0);
    EXPECT_FALSE(body.members().contains("tools"));
    EXPECT_FALSE(body.members().contains("tool_choice"));
    EXPECT_TRUE(body.members().contains("thinking"));
}

// A 200 that is not JSON, or holds no text, is a failed call, never an empty reply.
TEST(AnthropicModel, AnEmptyOrBrokenTextAnswerIsAFailure) {
    for (const QByteArray& body :
         {QByteArray("<html>proxy page</html>"), QByteArray(""), QByteArray(R"({"content":[]})"),
          QByteArray(R"({"content":[{"type":"text","text":"  \n"}]})")}) {
        ModelRig rig;
        rig.reply(200, body);
        AnthropicModel model = rig.model();
        const auto r = run(model.generateText("s", "p"));
        EXPECT_FALSE(r.value) << body.toStdString();
        EXPECT_EQ(statusOf(r.error), 200);
    }
}

TEST(AnthropicModel, TheKeyComesFromTheVault) {
    NetworkHTTP http;
    Vault empty(std::make_shared<MemorySlot>(), {});
    EXPECT_FALSE(AnthropicModel::fromVault(empty, "claude-sonnet-5", http));
    Vault vault(std::make_shared<MemorySlot>(), {{"ANTHROPIC_API_KEY", " sk-env "}});
    const auto model = AnthropicModel::fromVault(vault, "claude-opus-5", http);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->modelId(), "claude-opus-5");
}
