// Decoding 64 JPEG and 64 PNG files of 512 x 512 through the image queue's workers against the same
// decodes one after the other on one thread. The pictures are made once with ImageMagick's
// convert in a fresh temporary directory, removed at exit.
//
// The queue runs without an OpenGL context here, so its image requests decode into memory the
// workers allocate (and hand over without a copy); with a context, texture requests decode into
// mapped pixel-unpack buffers prepared on the main thread instead.

#include "base/direct_file_system.h"
#include "gfx/pictures/image.h"
#include "gfx/pictures/image_queue.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace image_queue_bench {

namespace {

constexpr int filesPerFormat = 64;

class PictureFiles {
public:
    PictureFiles() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ky-bench-images-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            return;
        directory_ = pattern;
        // A picture with detail everywhere, so that neither format compresses it to nothing.
        const std::string png = (directory_ / "picture.png").string();
        const std::string jpeg = (directory_ / "picture.jpg").string();
        const std::string make = "convert -size 512x512 -seed 7 plasma:fractal -blur 0x1 '" + png +
                                 "' && convert '" + png + "' -quality 90 '" + jpeg + "'";
        if (std::system(make.c_str()) != 0)
            return;
        for (int i = 0; i < filesPerFormat; ++i) {
            for (const char* extension : {".png", ".jpg"}) {
                const std::filesystem::path copy =
                    directory_ / ("picture" + std::to_string(i) + extension);
                std::filesystem::copy_file(directory_ / (std::string("picture") + extension), copy);
                names_.push_back(copy.string());
            }
        }
    }
    ~PictureFiles() {
        std::error_code ignored;
        if (!directory_.empty())
            std::filesystem::remove_all(directory_, ignored);
    }
    const std::vector<std::string>& names() const { return names_; }

private:
    std::filesystem::path directory_;
    std::vector<std::string> names_;
};

const std::vector<std::string>& pictures() {
    static PictureFiles files;
    return files.names();
}

void BM_DecodeOnOneThread(benchmark::State& state) {
    const std::vector<std::string>& names = pictures();
    if (names.empty()) {
        state.SkipWithError("convert could not make the pictures");
        return;
    }
    Kyen::DirectFileSystem files;
    for (auto _ : state) {
        for (const std::string& name : names) {
            Ky::Image image(false);
            if (!image.load(name.c_str(), files, false, true, false))
                state.SkipWithError("decoding failed");
            benchmark::DoNotOptimize(image.pixels().data());
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(names.size()));
}
BENCHMARK(BM_DecodeOnOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeThroughTheQueue(benchmark::State& state) {
    const std::vector<std::string>& names = pictures();
    if (names.empty()) {
        state.SkipWithError("convert could not make the pictures");
        return;
    }
    Ky::ImageQueue queue;
    queue.start();
    std::vector<int> tickets(names.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < names.size(); ++i)
            tickets[i] = queue.requestImage(names[i].c_str(), false, true, false, false);
        for (const int ticket : tickets) {
            std::shared_ptr<Ky::Image> image = queue.takeImage(ticket);
            if (!image)
                state.SkipWithError("decoding failed");
            benchmark::DoNotOptimize(image.get());
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(names.size()));
    state.counters["workers"] = double(queue.workerCount());
    state.counters["cores"] = double(std::thread::hardware_concurrency());
    queue.stop();
}
BENCHMARK(BM_DecodeThroughTheQueue)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

} // namespace image_queue_bench
