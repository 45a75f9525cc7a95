#include "atomic_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Signals whose default action ends the process.  SIGXFSZ is not among them:
// it is ignored, so that a write past `ulimit -f` fails with EFBIG, which
// the writer reports like any failed write.
constexpr int kFatalSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGPIPE, SIGALRM,
                                 SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF};

// The temporary file being written, for the signal handler; one at a time.
char gPending[PATH_MAX];

extern "C" void RemovePendingAndDie(int signal) {
    if (gPending[0] != '\0') unlink(gPending);
    ::signal(signal, SIG_DFL);
    raise(signal);
}

// Installs the handler, once, for each fatal signal except those ignored at
// start: a signal that nohup or a shell's background job set aside must
// stay ignored.  Returns the signals handled.
const sigset_t &HandledSignals() {
    static const sigset_t handled = [] {
        sigset_t set;
        sigemptyset(&set);
        struct sigaction action {};
        action.sa_handler = RemovePendingAndDie;
        sigemptyset(&action.sa_mask);
        for (int signal : kFatalSignals) {
            struct sigaction inherited {};
            if (sigaction(signal, nullptr, &inherited) != 0 || inherited.sa_handler == SIG_IGN)
                continue;
            sigaction(signal, &action, nullptr);
            sigaddset(&set, signal);
        }
        ::signal(SIGXFSZ, SIG_IGN);
        return set;
    }();
    return handled;
}

// Holds the handled signals back while the temporary file and its name in
// gPending change together, so that the handler sees both or neither.
class SignalsHeld {
  public:
    SignalsHeld() { sigprocmask(SIG_BLOCK, &HandledSignals(), &saved_); }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

  private:
    sigset_t saved_;
};

void SetPending(const std::string &path) {
    gPending[0] = '\0';
    if (path.size() < sizeof gPending) std::memcpy(gPending, path.c_str(), path.size() + 1);
}

std::string Reason(const char *what, int error) {
    return std::string(what) + ": " + std::strerror(error);
}

// ".NAME.XXXXXX" in the target's folder, with NAME shortened where the
// whole would be longer than the folder allows a name to be, so that the
// temporary name fits whenever the target's does; never inside a UTF-8
// character.
std::string TemporaryPattern(const std::string &path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const long limit = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    const size_t maxName = limit > 0 ? static_cast<size_t>(limit) : NAME_MAX;
    const size_t extra = std::strlen("..XXXXXX");
    if (name.size() + extra > maxName) {
        size_t keep = maxName > extra ? maxName - extra : 0;
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
            --keep;
        name.resize(keep);
    }
    return folder + "." + name + ".XXXXXX";
}

} // namespace

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Open(std::string &error) {
    // The file replaced keeps its permissions; a new one gets those the
    // umask leaves, as mkstemp's private mode would not.
    struct stat existing {};
    mode_t mode;
    if (stat(path_.c_str(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode)) {
            error = "is not a regular file; not overwritten";
            return false;
        }
        mode = existing.st_mode & 07777;
    } else if (errno == ENOENT) {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    } else {
        error = Reason("cannot create", errno);
        return false;
    }

    std::string pattern = TemporaryPattern(path_);
    int fd;
    {
        SignalsHeld held;
        fd = mkostemp(pattern.data(), O_CLOEXEC);
        if (fd >= 0) {
            temporary_ = pattern;
            SetPending(temporary_);
        }
    }
    if (fd < 0) {
        error = Reason("cannot create", errno);
        return false;
    }
    file_ = fdopen(fd, "wb");
    if (fchmod(fd, mode) != 0 || !file_) {
        error = Reason("cannot create", errno);
        if (!file_) close(fd);
        Discard();
        return false;
    }
    return true;
}

bool AtomicFile::Commit(std::string &error) {
    bool ok = std::fflush(file_) == 0 && fsync(fileno(file_)) == 0;
    int failure = errno;
    if (std::fclose(file_) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    file_ = nullptr;
    if (!ok) {
        error = Reason("cannot write", failure);
        Discard();
        return false;
    }
    SignalsHeld held;
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        error = Reason("cannot write", errno);
        Discard();
        return false;
    }
    temporary_.clear();
    SetPending(temporary_);
    return true;
}

void AtomicFile::Discard() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (temporary_.empty()) return;
    SignalsHeld held;
    unlink(temporary_.c_str());
    temporary_.clear();
    SetPending(temporary_);
}
