#include "VetraCore/Approve/ApproveWire.h"

#include "VetraCore/Approve/GraphemeClip.h"
#include "VetraCore/Support/EnumText.h"
#include "VetraCore/Support/StringIndex.h"

#include <algorithm>
#include <list>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vetra {
namespace ApproveWire {

namespace {

const std::string folderAndFile = "/Vetra Native/approve.sock";

bool isAbsolute(const std::optional<std::string>& path) {
    return path && !path->empty() && (*path)[0] == '/';
}

// The value at `key` when it is a string of at least one character.
const std::string* nonEmptyString(const PlainJSON& obj, std::string_view key) {
    const PlainJSON* v = obj.find(key);
    if (!v || !v->isString() || v->text().empty()) return nullptr;
    return &v->text();
}

std::string firstNonEmpty(const PlainJSON& obj, std::initializer_list<std::string_view> keys) {
    for (auto key : keys)
        if (const std::string* s = nonEmptyString(obj, key)) return *s;
    return {};
}

// Texts a summary is made of, read as one: views into the hook's parsed values (so a long
// command is never copied) and the few texts made for it, kept in `made`.
struct SummaryParts {
    std::list<std::string> made;
    std::vector<std::string_view> pieces;

    void add(std::string_view text) { pieces.push_back(text); }
    void make(std::string text) {
        made.push_back(std::move(text));
        pieces.push_back(made.back());
    }
    bool empty() const {
        for (auto p : pieces)
            if (!p.empty()) return false;
        return true;
    }
    std::string joined() const {
        std::string out;
        for (auto p : pieces)
            out += p;
        return out;
    }
};

// A key's value for the summary: a non-empty string as it is; an array with at least one
// string element as those elements joined by spaces.
bool keyText(const PlainJSON* input, std::string_view key, SummaryParts& out) {
    if (!input || !input->isObject()) return false;
    const PlainJSON* v = input->find(key);
    if (!v) return false;
    if (v->isString()) {
        if (v->text().empty()) return false;
        out.add(v->text());
        return true;
    }
    if (v->isArray()) {
        bool any = false;
        for (const auto& item : v->items()) {
            if (!item.isString()) continue;
            if (any) out.add(" ");
            out.add(item.text());
            any = true;
        }
        return any;
    }
    return false;
}

bool firstKeyText(const PlainJSON* input, std::initializer_list<std::string_view> keys, SummaryParts& out) {
    for (auto key : keys)
        if (keyText(input, key, out)) return true;
    return false;
}

std::string trimBlanks(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return s.substr(b, e - b);
}

std::string basename(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

namespace {

constexpr EnumRow<Agent> kAgents[] = {
    {Agent::claude, "claude"}, {Agent::codex, "codex"}, {Agent::grok, "grok"}, {Agent::gemini, "gemini"}};
constexpr EnumRow<Kind> kKinds[] = {{Kind::approval, "approval"}, {Kind::waiting, "waiting"}};
constexpr EnumRow<Decision> kDecisions[] = {
    {Decision::allow, "allow"}, {Decision::deny, "deny"}, {Decision::defer, "defer"}};

} // namespace

const char* raw(Agent agent) { return enumText(kAgents, agent); }
const char* raw(Kind kind) { return enumText(kKinds, kind); }
const char* raw(Decision decision) { return enumText(kDecisions, decision); }
std::optional<Agent> agentFrom(std::string_view text) { return enumFromText(kAgents, text); }
std::optional<Kind> kindFrom(std::string_view text) { return enumFromText(kKinds, text); }
std::optional<Decision> decisionFrom(std::string_view text) { return enumFromText(kDecisions, text); }

const char* displayName(Agent agent) {
    switch (agent) {
    case Agent::claude:
        return "Claude Code";
    case Agent::codex:
        return "Codex";
    case Agent::grok:
        return "Grok";
    case Agent::gemini:
        return "Gemini CLI";
    }
    return "";
}

bool answers(Agent agent) { return agent == Agent::claude || agent == Agent::codex; }

bool isPrivateDir(const std::string& path, uid_t uid) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & 07777) == 0700;
}

std::string socketPath(const SocketEnv& env, const std::function<bool(const std::string&)>& privateDir) {
    if (env.approveSocket && !env.approveSocket->empty()) return *env.approveSocket;
    if (isAbsolute(env.runtimeDir)) return *env.runtimeDir + folderAndFile;
    const std::string userRun = "/run/user/" + std::to_string(env.uid);
    if (privateDir && privateDir(userRun)) return userRun + folderAndFile;
    const std::string data = isAbsolute(env.dataHome) ? *env.dataHome : env.home + "/.local/share";
    return data + folderAndFile;
}

SocketEnv processSocketEnv() {
    SocketEnv env;
    env.uid = ::geteuid();
    const auto var = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    if (auto home = var("HOME"); home && !home->empty()) {
        env.home = *home;
    } else {
        struct passwd pw {};
        struct passwd* found = nullptr;
        char buf[4096];
        if (::getpwuid_r(env.uid, &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir)
            env.home = found->pw_dir;
    }
    env.approveSocket = var("PINDLE_APPROVE_SOCKET");
    env.runtimeDir = var("XDG_RUNTIME_DIR");
    env.dataHome = var("XDG_DATA_HOME");
    return env;
}

std::string socketPath() {
    const SocketEnv env = processSocketEnv();
    return socketPath(env, [uid = env.uid](const std::string& p) { return isPrivateDir(p, uid); });
}

namespace {

void summarizeInto(const std::string& tool, const PlainJSON* input, SummaryParts& out) {
    if (!input) {
        out.add(tool);
        return;
    }
    if (tool == "apply_patch" && input->isObject()) {
        const PlainJSON* command = input->find("command");
        if (command && command->isString()) {
            const auto names = CodexPatch::files(command->text());
            if (!names.empty()) {
                std::string text = "Edit ";
                for (std::size_t i = 0; i < names.size(); ++i) {
                    if (i) text += ", ";
                    text += names[i];
                }
                out.make(std::move(text));
                return;
            }
        }
    }
    // A plan is read before it is approved, and a question before it is answered: the summary
    // carries the plan itself, and each question on a line of its own.
    if (tool == "ExitPlanMode" && keyText(input, "plan", out)) return;
    if (tool == "AskUserQuestion" && input->isObject()) {
        bool any = false;
        if (const PlainJSON* questions = input->find("questions"); questions && questions->isArray())
            for (const auto& q : questions->items()) {
                const PlainJSON* text = q.isObject() ? q.find("question") : nullptr;
                if (!text || !text->isString() || text->text().empty()) continue;
                if (any) out.add("\n");
                out.add(text->text());
                any = true;
            }
        if (any) return;
    }
    if (firstKeyText(input, {"command", "cmd"}, out)) return;
    SummaryParts value;
    if (firstKeyText(input, {"file_path", "path", "notebook_path", "filePath", "target_file"}, value)) {
        out.add(tool);
        out.add(" ");
    } else if (firstKeyText(input, {"url", "query", "pattern", "description", "prompt"}, value)) {
        out.add(tool);
        out.add(": ");
    } else {
        out.add(tool);
        return;
    }
    for (auto p : value.pieces)
        out.add(p);
}

} // namespace

std::string summarize(const std::string& tool, const PlainJSON* input) {
    SummaryParts parts;
    summarizeInto(tool, input, parts);
    return parts.joined();
}

std::optional<Request> request(std::string_view hookBytes, Agent agent, std::int32_t pid) {
    const auto parsed = PlainJSON::parse(hookBytes);
    if (!parsed || !parsed->isObject()) return std::nullopt;
    const PlainJSON& hook = *parsed;

    if (agent == Agent::gemini) {
        const PlainJSON* type = hook.find("notification_type");
        if (type && type->isString() && type->text() != "ToolPermission") return std::nullopt;
    }

    const PlainJSON* input = nullptr;
    for (const char* key : {"tool_input", "toolInput", "details"}) {
        if ((input = hook.find(key))) break;
    }

    std::string tool = firstNonEmpty(hook, {"tool_name", "toolName"});
    if (tool.empty() && agent == Agent::gemini && input && input->isObject() && !input->members().empty()) {
        const PlainJSON* title = input->find("title");
        const PlainJSON* name = input->find("toolName");
        if (title && title->isString())
            tool = title->text();
        else if (name && name->isString())
            tool = name->text();
    }

    // The summary is read in place and clipped before anything of it is copied: a hook's
    // input may hold a command of many megabytes.
    SummaryParts parts;
    if (!tool.empty()) summarizeInto(tool, input, parts);
    if (parts.empty()) {
        parts = SummaryParts{};
        for (const char* key : {"message", "title"})
            if (const std::string* s = nonEmptyString(hook, key)) {
                parts.add(*s);
                break;
            }
    }
    if (const std::string* sub = nonEmptyString(hook, "subagentType")) {
        const bool none = parts.empty();
        parts.pieces.insert(parts.pieces.begin(), {std::string_view(*sub), none ? " agent" : " agent: "});
    }
    const std::string summary = clipMiddle(parts.pieces, summaryLimit, summaryCut, 3);

    Request r;
    r.agent = agent;
    r.kind = answers(agent) ? Kind::approval : Kind::waiting;
    r.tool = tool;
    r.summary = summary;
    r.cwd = firstNonEmpty(hook, {"cwd", "workspaceRoot"});
    r.session = firstNonEmpty(hook, {"session_id", "sessionId"});
    r.pid = pid;
    return r;
}

double hookTimeoutSeconds(Agent agent) {
    switch (agent) {
    case Agent::claude:
    case Agent::codex:
    case Agent::grok: return 120;
    case Agent::gemini: return 10;
    }
    return 120;
}

double toolSeconds(Agent agent) {
    const double timeout = hookTimeoutSeconds(agent);
    return std::min(waitSeconds, timeout - std::min(10.0, timeout / 5));
}

std::optional<std::string> hookOutput(Decision decision) {
    switch (decision) {
    case Decision::allow:
        return std::string(R"({"hookSpecificOutput":{"decision":{"behavior":"allow"},)"
                           R"("hookEventName":"PermissionRequest"}})");
    case Decision::deny:
        return std::string(R"({"hookSpecificOutput":{"decision":{"behavior":"deny",)"
                           R"("message":"Denied from Pindle."},"hookEventName":"PermissionRequest"}})");
    case Decision::defer:
        return std::nullopt;
    }
    return std::nullopt;
}

std::string line(const Request& r) {
    PlainJSON obj = PlainJSON::object();
    obj.set("agent", PlainJSON::string(raw(r.agent)));
    obj.set("kind", PlainJSON::string(raw(r.kind)));
    obj.set("tool", PlainJSON::string(r.tool));
    obj.set("summary", PlainJSON::string(r.summary));
    obj.set("cwd", PlainJSON::string(r.cwd));
    obj.set("session", PlainJSON::string(r.session));
    obj.set("pid", PlainJSON::integer(r.pid));
    return obj.write({.pretty = false, .sortKeys = false, .escapeSlashes = true}) + "\n";
}

std::string line(const Reply& reply) {
    PlainJSON obj = PlainJSON::object();
    obj.set("decision", PlainJSON::string(raw(reply.decision)));
    return obj.write({.pretty = false, .sortKeys = false, .escapeSlashes = true}) + "\n";
}

std::optional<Request> parseRequest(std::string_view bytes) {
    const auto parsed = PlainJSON::parse(bytes);
    if (!parsed || !parsed->isObject()) return std::nullopt;
    const auto str = [&](const char* key) -> const std::string* {
        const PlainJSON* v = parsed->find(key);
        return v && v->isString() ? &v->text() : nullptr;
    };
    const std::string *agent = str("agent"), *kind = str("kind"), *tool = str("tool"),
                      *summary = str("summary"), *cwd = str("cwd"), *session = str("session");
    const PlainJSON* pid = parsed->find("pid");
    if (!agent || !kind || !tool || !summary || !cwd || !session || !pid) return std::nullopt;
    const auto a = agentFrom(*agent);
    const auto k = kindFrom(*kind);
    const auto p = pid->int32();
    if (!a || !k || !p) return std::nullopt;
    return Request{*a, *k, *tool, *summary, *cwd, *session, *p};
}

std::optional<Reply> parseReply(std::string_view bytes) {
    const auto parsed = PlainJSON::parse(bytes);
    if (!parsed || !parsed->isObject()) return std::nullopt;
    const PlainJSON* d = parsed->find("decision");
    if (!d || !d->isString()) return std::nullopt;
    const auto decision = decisionFrom(d->text());
    if (!decision) return std::nullopt;
    return Reply{*decision};
}

} // namespace ApproveWire

namespace CodexPatch {

std::vector<std::string> files(std::string_view patch) {
    static constexpr std::string_view prefixes[] = {
        "*** Update File: ", "*** Add File: ", "*** Delete File: "};
    std::vector<std::string> names;
    StringIndex seen;
    const auto nameAt = [&](std::size_t i) -> const std::string& { return names[i]; };
    std::size_t start = 0;
    while (start <= patch.size()) {
        std::size_t end = patch.find('\n', start);
        if (end == std::string_view::npos) end = patch.size();
        const std::string_view line = patch.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        for (auto prefix : prefixes) {
            if (line.substr(0, prefix.size()) != prefix) continue;
            std::string name =
                ApproveWire::basename(ApproveWire::trimBlanks(std::string(line.substr(prefix.size()))));
            if (!name.empty() && seen.findOrAdd(name, names.size(), nameAt) == StringIndex::npos)
                names.push_back(std::move(name));
        }
    }
    return names;
}

} // namespace CodexPatch

} // namespace vetra
