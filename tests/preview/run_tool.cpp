/*
 * Runs a program in a forked child and gathers its output and how it ended. StartProgram makes two
 * pipes and forks; the child sets up descriptors, limits and signals before it execs, while the
 * parent keeps the pid and the read ends. Call FinishProgram once for each start, since it closes
 * those ends and reaps the child.
 */
#include "run_tool.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void SetLimit(int resource, unsigned long bytes) {
    const rlimit limit{rlim_t(bytes), rlim_t(bytes)};
    if (setrlimit(resource, &limit) != 0) _exit(126);
}

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void RunChild(const char *program, char *const argv[], const RunSettings &settings,
                           int outFd, int errFd) {
    // The descriptor opened here closes at exec, but the copies dup2 makes on 0, 1 and 2 do not
    // inherit that flag and stay open for the program.
    const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (devNull < 0 || dup2(devNull, 0) < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0) {
        _exit(126);
    }
    if (!settings.workDir.empty() && chdir(settings.workDir.c_str()) != 0) _exit(126);
    if (settings.addressSpace) SetLimit(RLIMIT_AS, settings.addressSpace);
    if (settings.fileSize) SetLimit(RLIMIT_FSIZE, settings.fileSize);
    // Exec resets caught signals but leaves ignored ones ignored, so anything the test process
    // ignores would otherwise reach the program. The ignoredSignals loop has to come after this
    // one, or it would be undone.
    for (int signal = 1; signal < NSIG; ++signal)
        ::signal(signal, SIG_DFL); // fails harmlessly for SIGKILL, SIGSTOP and unused numbers
    for (int signal : settings.ignoredSignals)
        ::signal(signal, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execv(program, argv);
    _exit(127);
}

// Both pipes are polled together because a child blocked on a full stderr pipe would never finish
// the stdout being waited for.
void Drain(int outFd, int errFd, std::string &out, std::string &err) {
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string *sinks[2] = {&out, &err};
    int live = 2;
    while (live > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            ADD_FAILURE() << "poll: " << std::strerror(errno);
            return;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, size_t(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                // poll skips negative descriptors, so a finished pipe drops out while the other is
                // still read.
                fds[i].fd = -1;
                --live;
            }
        }
    }
}

} // namespace

StartedProgram StartProgram(const std::string &program, const std::vector<std::string> &args,
                            const RunSettings &settings) {
    std::vector<std::string> words = {program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    // The pointers refer into words, which must not grow from here until the fork.
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    StartedProgram started;
    started.program = program;
    int outPipe[2];
    int errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return started;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return started;
    }
    if (pid == 0) RunChild(program.c_str(), argv.data(), settings, outPipe[1], errPipe[1]);
    // While the parent held a write end, Drain would never see end of file.
    close(outPipe[1]);
    close(errPipe[1]);
    started.pid = pid;
    started.outFd = outPipe[0];
    started.errFd = errPipe[0];
    return started;
}

RunResult FinishProgram(const StartedProgram &started) {
    RunResult result;
    if (started.pid < 0) return result;
    // Drain before waiting: a child stuck writing to a full pipe cannot exit.
    Drain(started.outFd, started.errFd, result.out, result.err);

    int status = 0;
    while (waitpid(started.pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
        // RunChild exits with 126 when setup fails and 127 when execv does, so a program's own
        // status from 126 up is reported here too.
        if (result.exitCode >= 126) ADD_FAILURE() << "could not start " << started.program;
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

RunResult RunProgram(const std::string &program, const std::vector<std::string> &args,
                     const RunSettings &settings) {
    return FinishProgram(StartProgram(program, args, settings));
}

std::string Describe(const RunResult &result) {
    std::string text = result.signal ? "killed by signal " + std::to_string(result.signal)
                                     : "exit " + std::to_string(result.exitCode);
    return text + "\nstdout: " + result.out + "\nstderr: " + result.err;
}
