// Times the built modules against the compiler's rows, a plain per-pixel
// loop, the store limit of 16-byte stores, memset and memcpy; see
// docs/speed.md.
#include <benchmark/benchmark.h>

#include "register.h"

int main(int argc, char **argv) {
    RegisterBlitBenchmarks();
    RegisterRows32Benchmarks();
    RegisterSoftfilterBenchmarks();
    RegisterBlockRowsBenchmarks();
    RegisterControlsBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
