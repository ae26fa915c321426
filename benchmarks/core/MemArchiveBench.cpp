// Cost of the memory archive per byte, as a ratio to a plain memcpy of the same bytes
// (counter "x_memcpy"): a vector of 100,000 four-byte addresses, written as one block, and
// 10,000 short strings, each with its own class header. Targets: the vector within 2x, the
// strings within 10x. The string cases also give "x_memcpy_each", the ratio to one memcpy per
// stored string, which shows how much of their cost is per call rather than per byte.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/MemArchive.h"
#include "core/STLString.h"
#include "core/STLVector.h"
#include "benchmarks/core/support/MemcpyBaseline.h"

namespace {

constexpr int32_t ADDRESSES = 100000;
constexpr int STRINGS = 10000;

using Clock = std::chrono::steady_clock;

using benchsupport::memcpySeconds;

// Median time of copying the records of the given sizes one memcpy each.
double memcpyEachSeconds(const std::vector<size_t>& sizes)
{
    size_t total = 0;
    for (size_t n : sizes)
        total += n;
    std::vector<uint8_t> from(total, 0x5A);
    std::vector<uint8_t> to(total);
    std::vector<double> samples;
    for (int i = 0; i < 201; ++i) {
        const auto start = Clock::now();
        size_t offset = 0;
        for (size_t n : sizes) {
            std::memcpy(to.data() + offset, from.data() + offset, n);
            offset += n;
        }
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        samples.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::nth_element(samples.begin(), samples.begin() + 100, samples.end());
    return samples[100];
}

CSTLVector<uint32_t> addresses()
{
    CSTLVector<uint32_t> v;
    for (int32_t i = 0; i < ADDRESSES; ++i)
        v.push_back(0x04000000u | (uint32_t(i % 511 + 1) << 17) | (uint32_t(i % 8 + 1) << 10));
    return v;
}

std::vector<CSTLString> labels()
{
    std::vector<CSTLString> v(STRINGS);
    for (int i = 0; i < STRINGS; ++i)
        v[size_t(i)].format("Amp %04d Ch %c", i, 'A' + i % 8);
    return v;
}

// The stored size of each string: class header, length, text and NUL.
std::vector<size_t> recordSizes(const std::vector<CSTLString>& strings)
{
    std::vector<size_t> sizes;
    for (const CSTLString& s : strings)
        sizes.push_back(19 + 4 + size_t(s.size()) + 1);
    return sizes;
}

// Runs body once per iteration, timing each run, and reports the average against memcpy (and,
// given the record sizes, against one memcpy per record).
template <typename Body>
void measure(benchmark::State& state, size_t bytes, Body body, const std::vector<size_t>* records = nullptr)
{
    const double baseline = memcpySeconds(bytes);
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        body();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    const double average = total / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.counters["bytes"] = double(bytes);
    state.counters["x_memcpy"] = average / baseline;
    if (records)
        state.counters["x_memcpy_each"] = average / memcpyEachSeconds(*records);
}

template <typename Writer>
std::vector<uint8_t> storeAll(Writer writer)
{
    std::vector<uint8_t> buffer(1 << 22);
    CMemArchive archive(buffer.data(), uint32_t(buffer.size()), IArchive::MODE_STORING);
    writer(archive);
    buffer.resize(archive.getPosition());
    return buffer;
}

void VectorWrite(benchmark::State& state)
{
    CSTLVector<uint32_t> v = addresses();
    std::vector<uint8_t> buffer(1 << 22);
    const size_t bytes = storeAll([&](CMemArchive& ar) { v.serialize(ar); }).size();
    measure(state, bytes, [&] {
        CMemArchive archive(buffer.data(), uint32_t(buffer.size()), IArchive::MODE_STORING);
        if (!v.serialize(archive))
            state.SkipWithError("store failed");
        benchmark::DoNotOptimize(buffer.data());
    });
}

void VectorRead(benchmark::State& state)
{
    CSTLVector<uint32_t> v = addresses();
    std::vector<uint8_t> stored = storeAll([&](CMemArchive& ar) { v.serialize(ar); });
    CSTLVector<uint32_t> back;
    measure(state, stored.size(), [&] {
        CMemArchive archive(stored.data(), uint32_t(stored.size()), IArchive::MODE_LOADING);
        if (!back.serialize(archive))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(back.data());
    });
    if (!back.isEqual(v))
        state.SkipWithError("read back differs");
}

void StringsWrite(benchmark::State& state)
{
    std::vector<CSTLString> strings = labels();
    std::vector<uint8_t> buffer(1 << 22);
    auto writeAll = [&](CMemArchive& ar) {
        for (CSTLString& s : strings)
            s.serialize(ar);
    };
    const size_t bytes = storeAll(writeAll).size();
    const std::vector<size_t> records = recordSizes(strings);
    measure(state, bytes, [&] {
        CMemArchive archive(buffer.data(), uint32_t(buffer.size()), IArchive::MODE_STORING);
        writeAll(archive);
        benchmark::DoNotOptimize(buffer.data());
    }, &records);
}

void StringsRead(benchmark::State& state)
{
    std::vector<CSTLString> strings = labels();
    std::vector<uint8_t> stored = storeAll([&](CMemArchive& ar) {
        for (CSTLString& s : strings)
            s.serialize(ar);
    });
    std::vector<CSTLString> back(STRINGS);
    const std::vector<size_t> records = recordSizes(strings);
    measure(state, stored.size(), [&] {
        CMemArchive archive(stored.data(), uint32_t(stored.size()), IArchive::MODE_LOADING);
        for (CSTLString& s : back)
            if (!s.serialize(archive))
                state.SkipWithError("load failed");
        benchmark::DoNotOptimize(back.data());
    }, &records);
    for (int i = 0; i < STRINGS; ++i)
        if (!back[size_t(i)].isEqual(strings[size_t(i)]))
            state.SkipWithError("read back differs");
}

BENCHMARK(VectorWrite)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(VectorRead)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(StringsWrite)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(StringsRead)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
