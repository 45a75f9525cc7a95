#include "atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The temporary file being written, for the signal handler; one at a time.
char gPending[4096];

extern "C" void RemovePendingAndDie(int signal) {
    if (gPending[0] != '\0') unlink(gPending);
    ::signal(signal, SIG_DFL);
    raise(signal);
}

void SetPending(const std::string &path) {
    static bool handlersInstalled = false;
    if (!handlersInstalled) {
        for (int signal : {SIGINT, SIGTERM, SIGHUP})
            ::signal(signal, RemovePendingAndDie);
        handlersInstalled = true;
    }
    gPending[0] = '\0';
    if (path.size() < sizeof gPending) std::memcpy(gPending, path.c_str(), path.size() + 1);
}

std::string Reason(const char *what, int error) {
    return std::string(what) + ": " + std::strerror(error);
}

} // namespace

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Open(std::string &error) {
    const size_t slash = path_.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path_.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path_ : path_.substr(slash + 1);
    std::string pattern = folder + "." + name + ".XXXXXX";

    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        error = Reason("cannot create", errno);
        return false;
    }
    temporary_ = pattern;
    SetPending(temporary_);
    // mkstemp makes the file private; give it the mode a new file would get.
    const mode_t mask = umask(0);
    umask(mask);
    file_ = fdopen(fd, "wb");
    if (fchmod(fd, 0666 & ~mask) != 0 || !file_) {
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
    if (ok && std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        error = Reason("cannot write", failure);
        Discard();
        return false;
    }
    temporary_.clear();
    gPending[0] = '\0';
    return true;
}

void AtomicFile::Discard() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!temporary_.empty()) unlink(temporary_.c_str());
    temporary_.clear();
    gPending[0] = '\0';
}
