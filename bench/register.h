// Each part of the benchmark registers its entries with Google Benchmark.
#pragma once

void RegisterBlitBenchmarks();
void RegisterRows32Benchmarks();
void RegisterSoftfilterBenchmarks();
void RegisterBlockRowsBenchmarks();
void RegisterControlsBenchmarks();
