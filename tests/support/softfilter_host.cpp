/*
 * Drives a filter from loading to shutdown. SoftfilterModule finds the implementation table, and
 * SoftfilterInstance creates the filter from it, then has it fill packets_ for each frame and runs
 * them inline or on the workers. Each worker's done flag, guarded by its lock, is the handover:
 * Process clears it to give out a packet, and Loop sets it when the work has returned. An instance
 * keeps only a reference to the table, so the module must outlive it.
 */
#include "softfilter_host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#if defined(__arm__) && defined(__linux__)
#include <asm/hwcap.h>
#include <sys/auxv.h>
#endif

namespace {

[[noreturn]] void Fail(const char *what, const std::string &detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::exit(1);
}

// The text of `key`, or null; records the key.
const std::string *Find(void *userdata, const char *key) {
    auto &settings = *static_cast<SoftfilterSettings *>(userdata);
    settings.keysAsked.push_back(key);
    const auto found = settings.texts.find(key);
    return found == settings.texts.end() ? nullptr : &found->second;
}

// As RetroArch's: the number strtol reads at the start of the text.
int GetInt(void *userdata, const char *key, int *value, int defaultValue) {
    // Base 0 lets the text choose its radix: "0x10" gives 16 and "010" gives 8. Text without a
    // number gives 0 but still counts as found.
    const std::string *text = Find(userdata, key);
    *value = text != nullptr ? int(std::strtol(text->c_str(), nullptr, 0)) : defaultValue;
    return text != nullptr;
}

int GetFloat(void *, const char *, float *value, float defaultValue) {
    *value = defaultValue;
    return 0;
}

int GetHex(void *, const char *, unsigned *value, unsigned defaultValue) {
    *value = defaultValue;
    return 0;
}

// The caller's default is ignored here: the result is a null array with count 0.
int GetFloatArray(void *, const char *, float **values, unsigned *count, const float *, unsigned) {
    *values = nullptr;
    *count = 0;
    return 0;
}

int GetIntArray(void *, const char *, int **values, unsigned *count, const int *, unsigned) {
    *values = nullptr;
    *count = 0;
    return 0;
}

// As RetroArch's: a copy of the text, or of the default when the key is
// missing, which RetroArch copies with strdup whether or not it is null.
int GetString(void *userdata, const char *key, char **output, const char *defaultOutput) {
    const std::string *text = Find(userdata, key);
    // strdup must not be given null, so this case ends the program with the key's name instead.
    if (text == nullptr && defaultOutput == nullptr) Fail("get_string with no default for", key);
    *output = strdup(text != nullptr ? text->c_str() : defaultOutput);
    return text != nullptr;
}

} // namespace

// get_int and get_string find the settings' texts; the other getters find
// nothing.  Strings are allocated, as RetroArch's are, and released through
// `free`.
const softfilter_config kSoftfilterConfig = {GetFloat,    GetInt,    GetHex, GetFloatArray,
                                             GetIntArray, GetString, free};

softfilter_simd_mask_t CpuSimdMask() {
#if defined(__i386__) || defined(__x86_64__)
    return (__builtin_cpu_supports("avx2") ? SOFTFILTER_SIMD_AVX2 : 0) |
           (__builtin_cpu_supports("ssse3") ? SOFTFILTER_SIMD_SSSE3 : 0);
#elif defined(__aarch64__)
    return SOFTFILTER_SIMD_NEON; // every 64-bit ARM CPU
#elif defined(__arm__) && defined(__linux__)
    return (getauxval(AT_HWCAP) & HWCAP_NEON) != 0 ? SOFTFILTER_SIMD_NEON : 0;
#else
    return 0;
#endif
}

std::vector<softfilter_simd_mask_t> DrawerMasks() {
    // Clears the highest set bit each round: 0b1010 is followed by 0b0010, then 0. The loop ends
    // at 0, for which __builtin_clz is undefined; a CPU mask of 0 gives a single entry.
    std::vector<softfilter_simd_mask_t> masks = {CpuSimdMask()};
    while (masks.back() != 0) {
        const softfilter_simd_mask_t rest = masks.back();
        masks.push_back(rest & ~(1u << (31 - __builtin_clz(rest))));
    }
    return masks;
}

SoftfilterModule::SoftfilterModule(const std::string &path) : library_(path), impl_(nullptr) {
    if (!library_.loaded()) Fail("cannot load", path);
    const auto get = reinterpret_cast<softfilter_get_implementation_t>(
        library_.symbol(SOFTFILTER_GET_IMPLEMENTATION_NAME));
    if (get == nullptr) Fail("no " SOFTFILTER_GET_IMPLEMENTATION_NAME " in", path);
    impl_ = get(0);
    if (impl_ == nullptr || impl_->api_version != SOFTFILTER_API_VERSION)
        Fail("no filter of this interface version in", path);
}

SoftfilterInstance::SoftfilterInstance(const SoftfilterModule &module, unsigned format,
                                       unsigned maxWidth, unsigned maxHeight, unsigned threads,
                                       SoftfilterSettings settings, softfilter_simd_mask_t simd)
    : SoftfilterInstance(module.impl(), format, maxWidth, maxHeight, threads, std::move(settings),
                         simd) {}

SoftfilterInstance::SoftfilterInstance(const softfilter_implementation &impl, unsigned format,
                                       unsigned maxWidth, unsigned maxHeight, unsigned threads,
                                       SoftfilterSettings settings, softfilter_simd_mask_t simd)
    : impl_(impl) {
    // The same format serves as input and output. The userdata points at this constructor's own
    // parameter, so the filter may read its settings only during create.
    data_ = impl_.create(&kSoftfilterConfig, format, format, maxWidth, maxHeight, threads, simd,
                         &settings);
    if (data_ == nullptr) Fail("create refused", impl_.short_ident);
    // The filter decides the packet count, which may differ from `threads`. The vector is not
    // resized afterwards, so the workers' pointers into it stay valid.
    packets_.resize(impl_.query_num_threads(data_));
    if (packets_.size() < 2) return;
    for (size_t i = 0; i < packets_.size(); ++i) {
        // Each thread holds a reference to its Worker, so the Worker is allocated separately and
        // stays put when the vector grows. done starts true, which keeps the thread asleep until
        // the first frame.
        workers_.push_back(std::make_unique<Worker>());
        Worker &worker = *workers_.back();
        worker.thread = std::thread([this, &worker] { Loop(worker); });
    }
}

SoftfilterInstance::~SoftfilterInstance() {
    for (const auto &worker : workers_) {
        {
            // Setting die under the lock keeps the worker from missing it between testing its
            // condition and going to sleep.
            std::lock_guard<std::mutex> hold(worker->lock);
            worker->die = true;
        }
        worker->wake.notify_one();
        worker->thread.join();
    }
    // Comes after every join, because a running packet still uses data_.
    impl_.destroy(data_);
}

void SoftfilterInstance::Loop(Worker &worker) {
    for (;;) {
        std::unique_lock<std::mutex> hold(worker.lock);
        worker.wake.wait(hold, [&] { return !worker.done || worker.die; });
        if (worker.die) return;
        // The packet runs without the lock. Process leaves worker.packet alone until done is true
        // again.
        hold.unlock();
        worker.packet->work(data_, worker.packet->thread_data);
        hold.lock();
        worker.done = true;
        // One condition variable serves both directions: the side that notifies is not waiting, so
        // the wakeup can only reach the other.
        worker.wake.notify_one();
    }
}

void SoftfilterInstance::Process(void *output, size_t outputStride, const void *input,
                                 unsigned width, unsigned height, size_t inputStride) {
    impl_.get_work_packets(data_, packets_.data(), output, outputStride, input, width, height,
                           inputStride);
    if (workers_.empty()) {
        for (const softfilter_work_packet &packet : packets_)
            packet.work(data_, packet.thread_data);
        return;
    }
    // Every worker is started before the first wait below, so the packets can run in parallel.
    for (size_t i = 0; i < workers_.size(); ++i) {
        Worker &worker = *workers_[i];
        {
            std::lock_guard<std::mutex> hold(worker.lock);
            worker.packet = &packets_[i];
            worker.done = false;
        }
        worker.wake.notify_one();
    }
    // Waiting for all of them matters because the next frame overwrites packets_, and the caller
    // may reuse its buffers on return.
    for (const auto &worker : workers_) {
        std::unique_lock<std::mutex> hold(worker->lock);
        worker->wake.wait(hold, [&] { return worker->done; });
    }
}
