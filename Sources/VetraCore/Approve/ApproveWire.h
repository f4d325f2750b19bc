#pragma once

#include "VetraCore/Approve/PlainJSON.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace vetra {

// The vocabulary the app and the `pindle-approve` hook tool share over the approval
// socket: agents, request kinds, decisions, the request and reply lines, the socket's
// place, turning an agent's hook event into a request, and the answer the tool prints.
// Pure functions over plain C++ types (UTF-8 std::string), so the tool starts without Qt.
namespace ApproveWire {

enum class Agent { claude, codex, grok, gemini };
enum class Kind { approval, waiting };
enum class Decision { allow, deny, defer };

inline constexpr std::array<Agent, 4> allAgents{Agent::claude, Agent::codex, Agent::grok, Agent::gemini};

const char* raw(Agent agent);
const char* raw(Kind kind);
const char* raw(Decision decision);
std::optional<Agent> agentFrom(std::string_view raw);
std::optional<Kind> kindFrom(std::string_view raw);
std::optional<Decision> decisionFrom(std::string_view raw);
// "Claude Code", "Codex", "Grok", "Gemini CLI".
const char* displayName(Agent agent);
// Whether the agent's hook can take a decision back (Claude Code and Codex).
bool answers(Agent agent);

// One hook event as the app sees it.
struct Request {
    Agent agent = Agent::claude;
    Kind kind = Kind::approval;
    std::string tool;
    std::string summary; // as the agent gave it, line breaks kept; at most summaryLimit characters, its middle cut
    std::string cwd;
    std::string session;
    std::int32_t pid = 0; // the agent's process (the hook tool's parent)

    bool operator==(const Request&) const = default;
};

struct Reply {
    Decision decision = Decision::defer;
    bool operator==(const Reply&) const = default;
};

// How long the hook tool waits for a reply; the app's card time is computed from it.
inline constexpr double waitSeconds = 110;
// How long each agent lets its hook run before it gives up on it, in seconds: the time-out
// the hook installers write into its settings (Gemini CLI reads its value in milliseconds).
double hookTimeoutSeconds(Agent agent);
// How long the hook tool may take, whole, for that agent: its hook's time-out less the room
// the agent needs to start the tool and read what it prints (10 s, or a fifth of a short
// time-out), never more than `waitSeconds`. Past it the agent would have stopped listening.
double toolSeconds(Agent agent);
// The most bytes either side holds without a line feed.
inline constexpr std::size_t maxLineBytes = 1u << 20;
// The longest summary, in characters: long enough for a whole command, so what an approval
// shows is what runs. A longer one keeps its head and its tail around `summaryCut`: what a
// command does last (the danger after a long padding) is never cut away.
inline constexpr std::size_t summaryLimit = 16384;
inline constexpr std::string_view summaryCut = " \xE2\x80\xA6 "; // " … "


// What decides the socket's place.
struct SocketEnv {
    std::string home;
    std::optional<std::string> approveSocket; // PINDLE_APPROVE_SOCKET
    std::optional<std::string> runtimeDir;    // XDG_RUNTIME_DIR
    std::optional<std::string> dataHome;      // XDG_DATA_HOME
    uid_t uid = 0;
};

// The socket path, the same for the app and the tool: PINDLE_APPROVE_SOCKET when set and
// not empty; else "Vetra Native/approve.sock" in XDG_RUNTIME_DIR (when set and absolute);
// else in /run/user/<uid> when that folder qualifies (`privateDir`: exists, belongs to
// the user, mode 0700); else in the user's data location ($XDG_DATA_HOME, default
// ~/.local/share), which does not follow the app's data-folder variable.
std::string socketPath(const SocketEnv& env, const std::function<bool(const std::string&)>& privateDir);
// socketPath of this process's environment and the real file system.
std::string socketPath();
// The environment of this process (HOME, else the password database).
SocketEnv processSocketEnv();
// True when the path is a folder (not a link) owned by uid with mode 0700.
bool isPrivateDir(const std::string& path, uid_t uid);

// The request for an agent's hook event, or nothing when the bytes are no event to report.
std::optional<Request> request(std::string_view hookBytes, Agent agent, std::int32_t pid);
// One line describing a tool call; `input` may be absent.
std::string summarize(const std::string& tool, const PlainJSON* input);
// The JSON the hook tool prints for a decision (without a line feed); nothing for defer.
std::optional<std::string> hookOutput(Decision decision);

// One compact JSON object followed by a line feed.
std::string line(const Request& request);
std::string line(const Reply& reply);
// Decoding of one line's bytes (without the line feed); nothing on any error.
std::optional<Request> parseRequest(std::string_view bytes);
std::optional<Reply> parseReply(std::string_view bytes);

} // namespace ApproveWire

namespace CodexPatch {
// Base names of the files a patch adds, updates or deletes, in order of first mention.
std::vector<std::string> files(std::string_view patch);
} // namespace CodexPatch

} // namespace vetra
