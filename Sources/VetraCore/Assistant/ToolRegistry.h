#pragma once

// A tool failing with a Plain error reports its sentence to the model as it is.
#include "VetraCore/Support/Plain.h"

#include "VetraCore/Support/JSONValue.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace vetra {

// A tool as the model sees it.
struct ToolDef {
    QString name;        // snake case, unique within a registry
    QString description; // what the model reads to decide when to call it
    JSONValue inputSchema;

    // {"name", "description", "input_schema"}: one element of a request's "tools".
    JSONValue json() const;
    bool operator==(const ToolDef&) const = default;
};

// A tool the assistant may run: its definition, the word shown while it runs and the
// function that runs it on the main thread and answers one sentence for the model.
struct ToolRegistration {
    using Run = std::function<QCoro::Task<QString>(JSONObject args)>;
    ToolDef def;
    std::optional<QString> label;
    Run run;
};

// The tools offered to the model, in the order they were first registered. Main thread only.
class ToolRegistry {
public:
    // Adds the tool at the end, or replaces the one of that name where it stands.
    void registerTool(ToolRegistration registration);
    void registerTools(const QList<ToolRegistration>& registrations);
    void unregister(const QString& name);

    QStringList names() const { return order_; }
    QList<ToolDef> defs() const;
    std::optional<QString> label(const QString& name) const;
    bool has(const QString& name) const { return byName_.contains(name); }

    // The tool's sentence; "Unknown tool <name>" for a name not registered, "Tool <name>
    // failed: <why>" when the tool throws. The registration is copied before the tool runs, so
    // one replaced or removed meanwhile finishes with the function it started with.
    QCoro::Task<QString> run(QString name, JSONObject args) const;

private:
    QStringList order_;
    QHash<QString, ToolRegistration> byName_;
};

} // namespace vetra
