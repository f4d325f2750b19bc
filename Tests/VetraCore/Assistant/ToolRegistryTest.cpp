#include "VetraCore/Assistant/ToolCatalog.h"
#include "VetraCore/Assistant/ToolRegistry.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QTimer>
#include <gtest/gtest.h>

#include <QSet>

using namespace vetra;

namespace {

ToolRegistration registryTool(const QString& name, const QString& description, QString answer = QString(),
                              std::optional<QString> label = std::nullopt) {
    return {ToolDef{name, description, JSONValue::object({{"type", "object"}})}, std::move(label),
            [answer](JSONObject) -> QCoro::Task<QString> { co_return answer; }};
}

QString ran(const ToolRegistry& registry, const QString& name, JSONObject args = {}) {
    return QCoro::waitFor(registry.run(name, std::move(args)));
}

} // namespace

TEST(ToolRegistry, ReplacingKeepsThePlaceAndABatchKeepsTheLaterOfTwo) {
    ToolRegistry registry;
    registry.registerTool(registryTool("a", "first"));
    registry.registerTool(registryTool("b", "second"));
    registry.registerTool(registryTool("a", "new", "from new a"));
    EXPECT_EQ(registry.names(), (QStringList{"a", "b"}));
    EXPECT_EQ(registry.defs().first().description, "new");
    EXPECT_EQ(ran(registry, "a"), "from new a");

    ToolRegistry batch;
    batch.registerTools({registryTool("x", "x1", "x"), registryTool("y", "y"), registryTool("x", "z", "z")});
    EXPECT_EQ(batch.names(), (QStringList{"x", "y"}));
    EXPECT_EQ(ran(batch, "x"), "z");

    registry.registerTool(registryTool("c", "third"));
    registry.unregister("b");
    registry.unregister("not there");
    EXPECT_EQ(registry.names(), (QStringList{"a", "c"}));
    EXPECT_FALSE(registry.label("a"));
    EXPECT_FALSE(registry.label("b"));
}

TEST(ToolRegistry, UnknownNamesAndThrowingToolsAnswerSentences) {
    ToolRegistry registry;
    registry.registerTool({ToolDef{"set_device", "d", JSONValue::object({})}, QString("Proposing"),
                           [](JSONObject) -> QCoro::Task<QString> {
                               throw Plain("No hub");
                               co_return QString();
                           }});
    registry.registerTool(registryTool("empty", "d", ""));
    EXPECT_EQ(ran(registry, "nope"), "Unknown tool nope");
    EXPECT_EQ(ran(registry, "set_device"), "Tool set_device failed: No hub");
    EXPECT_EQ(ran(registry, "empty"), "");
    EXPECT_EQ(registry.label("set_device"), "Proposing");
}

TEST(ToolRegistry, AToolReplacedWhileItRunsFinishesWithItsOwnFunction) {
    ToolRegistry registry;
    auto gate = std::make_shared<QTimer>();
    registry.registerTool({ToolDef{"slow", "d", JSONValue::object({})}, std::nullopt,
                           [gate, tag = QString("old")](JSONObject) -> QCoro::Task<QString> {
                               co_await qCoro(gate.get(), &QTimer::timeout);
                               co_return tag;
                           }});
    auto task = registry.run("slow", {});
    registry.registerTool(registryTool("slow", "d", "new"));
    gate->start(1);
    EXPECT_EQ(QCoro::waitFor(std::move(task)), "old");
    EXPECT_EQ(ran(registry, "slow"), "new");
}

TEST(ToolCatalog, ThirtyNineDistinctToolsWithWellFormedSchemas) {
    const QList<ToolDef>& all = ToolCatalog::all();
    ASSERT_EQ(all.size(), 39);
    QSet<QString> names;
    for (const ToolDef& def : all) {
        names.insert(def.name);
        EXPECT_EQ(def.json().object()->keys(), (QStringList{"description", "input_schema", "name"})) << def.name.toStdString();
        EXPECT_EQ(def.inputSchema["type"], JSONValue("object"));
    }
    EXPECT_EQ(names.size(), 39);
    EXPECT_EQ(JSONText::compact(ToolCatalog::listTasks().inputSchema), R"({"properties":{},"type":"object"})");
    for (const ToolDef* def : {&ToolCatalog::resumeRecentSession(), &ToolCatalog::playMusic(),
                               &ToolCatalog::stopAgentRun(), &ToolCatalog::snoozeCheckIn(), &ToolCatalog::triageMail()}) {
        EXPECT_FALSE(def->inputSchema["required"]) << def->name.toStdString();
        EXPECT_FALSE(def->inputSchema["properties"]->members().isEmpty());
    }
    const JSONValue open = ToolCatalog::openClaudeCode().inputSchema;
    EXPECT_EQ(open["required"], JSONValue::array({"where"}));
    EXPECT_EQ(JSONText::compact(*(*open["properties"])["where"]), R"({"enum":["terminal","panel"],"type":"string"})");
    EXPECT_EQ(JSONText::compact(*(*open["properties"])["agent"]),
              R"({"description":"Defaults to claude.","enum":["claude","codex"],"type":"string"})");
    const JSONValue device = ToolCatalog::setDevice().inputSchema;
    EXPECT_EQ((*(*device["properties"])["value"])["type"], JSONValue::array({"number", "string"}));
    EXPECT_EQ((*(*device["properties"])["state"])["enum"], JSONValue::array({"on", "off"}));
    EXPECT_EQ((*(*ToolCatalog::runScene().inputSchema["properties"])["name"])["enum"],
              JSONValue::array({"wake up", "leaving", "movie", "good night"}));
    EXPECT_EQ(ToolCatalog::setAlarm().inputSchema["required"], JSONValue::array({"hour", "minute"}));
}

TEST(ToolCatalog, BuiltInWordsCoverTheFifteenWithoutAWordOfTheirOwn) {
    const auto& words = ToolCatalog::builtInWords();
    EXPECT_EQ(words.size(), 15);
    EXPECT_EQ(words.value("focus_timer"), "Setting the timer");
    EXPECT_FALSE(words.contains("set_timer"));
    for (auto it = words.cbegin(); it != words.cend(); ++it) {
        bool inCatalog = false;
        for (const ToolDef& def : ToolCatalog::all()) inCatalog = inCatalog || def.name == it.key();
        EXPECT_TRUE(inCatalog) << it.key().toStdString();
    }
}
