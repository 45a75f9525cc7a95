// Running a program as a child process, with its own limits, and keeping
// everything it printed.
#ifndef SCANLINE50_TESTS_PREVIEW_RUN_TOOL_H
#define SCANLINE50_TESTS_PREVIEW_RUN_TOOL_H

#include <sys/types.h>

#include <string>
#include <vector>

// The child starts with every signal unblocked and at its default action, as
// from a plain shell, except those listed as ignored.
struct RunSettings {
    std::string workDir;             // empty: the test's own
    unsigned long addressSpace{};    // RLIMIT_AS in bytes; 0: unchanged
    unsigned long fileSize{};        // RLIMIT_FSIZE in bytes, as `ulimit -f` sets it; 0: unchanged
    std::vector<int> ignoredSignals; // as nohup or a script's background job leaves them
};

struct RunResult {
    int exitCode = -1; // -1 when killed by a signal
    int signal = 0;
    std::string out;
    std::string err;
};

// A child that has been started and not yet waited for.
struct StartedProgram {
    std::string program;
    pid_t pid = -1;
    int outFd = -1;
    int errFd = -1;
};

// stdin is /dev/null; stdout and stderr are pipes, so never a terminal.
StartedProgram StartProgram(const std::string &program, const std::vector<std::string> &args,
                            const RunSettings &settings = {});
// Reads everything the child prints and waits for it to end.
RunResult FinishProgram(const StartedProgram &started);

RunResult RunProgram(const std::string &program, const std::vector<std::string> &args,
                     const RunSettings &settings = {});

// "exit 1, stderr: ..." for failure messages.
std::string Describe(const RunResult &result);

#endif
