// pindle-approve: the permission hook that coding-agent tools run. It passes the agent's
// hook event to the running app over the approval socket and prints the user's decision.
#include "VetraCore/Approve/ApproveTool.h"

#include <csignal>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // A closed standard output must not end the hook with a signal.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv, argv + argc);
    return vetra::ApproveTool::run(args, 0, 1, 2);
}
