// Reading a long serial stream of mixed values, as a project or model load does.

#include "base/demo_reader.h"
#include "base/demo_writer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <sstream>
#include <string>

namespace demo_stream_bench {

namespace {

constexpr int recordCount = 20000;

// Serialises recordCount records of nine values. The order and types of the writes, and the two
// mode settings, must match readStream, which reads the values back one by one.
std::string makeStream(bool textMode) {
    std::ostringstream out;
    Kyed::DemoWriter writer(out, "");
    writer.setTextMode(textMode);
    writer.setObjectIds(true);
    for (int i = 0; i < recordCount; ++i) {
        writer.write(static_cast<std::uint32_t>(i));
        writer.write(i % 3 == 0);
        // Keeps the low 8 bits, so the values repeat every 256 records.
        writer.write(static_cast<std::uint8_t>(i));
        writer.write(static_cast<std::int32_t>(-i));
        writer.write(static_cast<std::uint64_t>(i) * 1000003u);
        writer.write(static_cast<float>(i) * 0.37f);
        writer.write(static_cast<float>(i) / 7.0f);
        writer.writeString("node.name." + std::to_string(i));
        // Made-up addresses 1 to 50, used as reference values and not pointing to objects;
        // readStream registers the same numbers as ids.
        writer.writeRef(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(i % 50 + 1)));
    }
    return out.str();
}

void readStream(benchmark::State& state, bool textMode) {
    const std::string data = makeStream(textMode);
    // One dummy stands for all 50 ids, since the references are only looked up.
    int object = 0;
    for (auto _ : state) {
        // The stream is used up by one pass, so each iteration makes a new one; copying data into
        // it and registering the ids are timed as well.
        std::istringstream in(data);
        Kyed::DemoReader reader(in, "", 1);
        reader.setTextMode(textMode);
        reader.setObjectIds(true);
        for (std::uint32_t id = 1; id <= 50; ++id) {
            reader.registerObject(id, &object);
        }
        std::uint32_t u32;
        bool flag;
        std::uint8_t u8;
        std::int32_t i32;
        std::uint64_t u64;
        float f1, f2;
        std::string name;
        for (int i = 0; i < recordCount; ++i) {
            reader.read(u32);
            reader.read(flag);
            reader.read(u8);
            reader.read(i32);
            reader.read(u64);
            reader.read(f1);
            reader.read(f2);
            reader.readString(name);
            benchmark::DoNotOptimize(reader.readRef());
            // Called once per record, so its cost is part of the figure.
            reader.check();
        }
        benchmark::DoNotOptimize(u32 + flag + u8 + i32 + u64 + f1 + f2 + name.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
    // Nine items per record, the reference included: 180000 per iteration.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * recordCount * 9);
}

BENCHMARK_CAPTURE(readStream, binary, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readStream, text, true)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace demo_stream_bench
