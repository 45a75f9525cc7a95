// Running a program as a child process, with its own limits, and keeping
// everything it printed.
#ifndef SCANLINE50_TESTS_PREVIEW_RUN_TOOL_H
#define SCANLINE50_TESTS_PREVIEW_RUN_TOOL_H

#include <string>
#include <vector>

struct RunSettings {
    std::string workDir;          // empty: the test's own
    unsigned long addressSpace{}; // RLIMIT_AS in bytes; 0: unchanged
    unsigned long fileSize{};     // RLIMIT_FSIZE in bytes, with SIGXFSZ ignored; 0: unchanged
};

struct RunResult {
    int exitCode = -1; // -1 when killed by a signal
    int signal = 0;
    std::string out;
    std::string err;
};

// stdin is /dev/null; stdout and stderr are pipes, so never a terminal.
RunResult RunProgram(const std::string &program, const std::vector<std::string> &args,
                     const RunSettings &settings = {});

// "exit 1, stderr: ..." for failure messages.
std::string Describe(const RunResult &result);

#endif
