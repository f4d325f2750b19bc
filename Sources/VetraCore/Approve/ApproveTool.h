#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vetra {

// The whole run of the `pindle-approve` hook tool, kept here so tests can drive it with
// a short wait; the program's main only passes its arguments and standard streams.
namespace ApproveTool {

struct Options {
    // The whole run's deadline, from its start: reading the event, reaching the app (whose
    // queue of callers may be full when it is stopped or swamped), handing the request over
    // and waiting for the reply all end by then, and the tool leaves printing nothing.
    // Default: the agent's own bound (`ApproveWire::toolSeconds`), within its hook time-out.
    std::optional<double> waitSeconds;
    // How long the hook event may take to arrive whole (its input closed); after that the
    // tool prints nothing, so the agent asks in its own terminal.
    double readSeconds = 10;
    std::function<std::string()> path; // the socket path (default: ApproveWire::socketPath())
};

inline constexpr const char* usageLine = "usage: pindle-approve claude|codex|grok|gemini\n";

// Reads the hook event from `in`, hands the request to the app and prints the decision
// on `out`. Always returns 0: a hook must never fail the agent.
int run(const std::vector<std::string>& args, int in, int out, int err, const Options& options = {});

} // namespace ApproveTool

} // namespace vetra
