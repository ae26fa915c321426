#pragma once
// The baseline of benchmarks whose target is a multiple of memcpy: the median time of copying n
// bytes between two buffers that stay warm.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace benchsupport {

// Median of 201 samples of the time of `copies` memcpys of n bytes in a row (a batch, when one
// copy is too short for the clock).
inline double memcpySeconds(std::size_t n, int copies = 1)
{
    std::vector<uint8_t> from(n, 0x5A);
    std::vector<uint8_t> to(n);
    std::vector<double> samples;
    for (int s = 0; s < 201; ++s) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < copies; ++i) {
            std::memcpy(to.data(), from.data(), n);
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
        }
        samples.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(samples.begin(), samples.begin() + 100, samples.end());
    return samples[100];
}

} // namespace benchsupport
