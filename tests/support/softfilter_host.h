// A RetroArch video filter module driven as RetroArch 1.14 drives one: loaded
// by path, created with a config table, its work packets run inline when
// there is one and otherwise each on its own persistent worker thread, woken
// by that thread's condition variable and waited for.
#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "module_loader.h"
#include "softfilter.h"

// What a .filt file sets, as the config table hands it out: each key (as
// the filter asks for it, without the prefix) and its text, as written in
// the file.  Records the keys the filter asks for.
struct SoftfilterSettings {
    std::map<std::string, std::string> texts;
    std::vector<std::string> keysAsked;
};

// The config table RetroArch hands create; its userdata is a
// SoftfilterSettings.
extern const softfilter_config kSoftfilterConfig;

// The SIMD features of the CPU this runs on that the filter may build for,
// as RetroArch detects them at run time: a host offers only what it has.
softfilter_simd_mask_t CpuSimdMask();

// The masks that pick each drawer this CPU runs: CpuSimdMask(), then with
// its highest feature taken away in turn, down to none (0).
std::vector<softfilter_simd_mask_t> DrawerMasks();

class SoftfilterModule {
  public:
    // Exits the program with a message if `path` holds no filter.
    explicit SoftfilterModule(const std::string &path);
    const softfilter_implementation &impl() const { return *impl_; }

  private:
    LoadedModule library_;
    const softfilter_implementation *impl_;
};

class SoftfilterInstance {
  public:
    // Exits the program with a message if create refuses.  `simd` is the
    // mask offered to create.
    SoftfilterInstance(const SoftfilterModule &module, unsigned format, unsigned maxWidth,
                       unsigned maxHeight, unsigned threads, SoftfilterSettings settings,
                       softfilter_simd_mask_t simd = CpuSimdMask());
    // A filter linked in rather than loaded.
    SoftfilterInstance(const softfilter_implementation &impl, unsigned format, unsigned maxWidth,
                       unsigned maxHeight, unsigned threads, SoftfilterSettings settings,
                       softfilter_simd_mask_t simd = CpuSimdMask());
    ~SoftfilterInstance();
    SoftfilterInstance(const SoftfilterInstance &) = delete;
    SoftfilterInstance &operator=(const SoftfilterInstance &) = delete;

    unsigned packets() const { return unsigned(packets_.size()); }

    // The output size of a frame of width x height, as RetroArch asks.
    void OutputSize(unsigned width, unsigned height, unsigned *outWidth,
                    unsigned *outHeight) const {
        impl_.query_output_size(data_, outWidth, outHeight, width, height);
    }

    // One frame, strides in bytes; returns when every packet has finished.
    void Process(void *output, size_t outputStride, const void *input, unsigned width,
                 unsigned height, size_t inputStride);

  private:
    struct Worker {
        std::thread thread;
        std::mutex lock;
        std::condition_variable wake;
        const softfilter_work_packet *packet = nullptr;
        bool done = true, die = false;
    };
    void Loop(Worker &worker);

    const softfilter_implementation &impl_;
    void *data_;
    std::vector<softfilter_work_packet> packets_;
    std::vector<std::unique_ptr<Worker>> workers_;
};
