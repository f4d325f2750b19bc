#include "VetraCore/Assistant/ToolRegistry.h"

#include "VetraCore/Mail/MailErrors.h"

namespace vetra {

JSONValue ToolDef::json() const {
    return JSONValue::object({{"name", name}, {"description", description}, {"input_schema", inputSchema}});
}

void ToolRegistry::registerTool(ToolRegistration registration) {
    const QString name = registration.def.name;
    if (!byName_.contains(name)) order_.append(name);
    byName_.insert(name, std::move(registration));
}

void ToolRegistry::registerTools(const QList<ToolRegistration>& registrations) {
    for (const ToolRegistration& registration : registrations) registerTool(registration);
}

void ToolRegistry::unregister(const QString& name) {
    byName_.remove(name);
    order_.removeAll(name);
}

QList<ToolDef> ToolRegistry::defs() const {
    QList<ToolDef> out;
    for (const QString& name : order_)
        if (const auto it = byName_.constFind(name); it != byName_.cend()) out.append(it->def);
    return out;
}

std::optional<QString> ToolRegistry::label(const QString& name) const {
    const auto it = byName_.constFind(name);
    if (it == byName_.cend()) return std::nullopt;
    return it->label;
}

QCoro::Task<QString> ToolRegistry::run(QString name, JSONObject args) const {
    const auto it = byName_.constFind(name);
    if (it == byName_.cend() || !it->run) co_return QStringLiteral("Unknown tool ") + name;
    // Held by this frame: a lambda's captures live in the function object, which must outlast
    // the tool's own coroutine.
    const ToolRegistration registration = *it;
    try {
        QString result = co_await registration.run(std::move(args));
        co_return result;
    } catch (...) {
        co_return QStringLiteral("Tool ") + name + QStringLiteral(" failed: ") + describeError(std::current_exception());
    }
}

} // namespace vetra
