// How fast each size regression (tests/fuzz/regressions/*-WxH.{jpg,png,bmp},
// files declaring sizes past the limits) is refused: by the image check, as
// the texture library does before any decoder, and by the second decoder
// alone at the size its loader announces. No GL.
//   veldrune-size-refusal-bench [--benchmark_filter=jpeg]

#include "images/fallback_decoder.h"
#include "images/image_check.h"

#include <benchmark/benchmark.h>

#include "tests/fuzz/size_regressions.h"

#include <filesystem>
#include <string>

namespace {

void checkFile(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(imageFileRejection(path));
    }
}

void decodeFile(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(decodeFallbackFile(path));
    }
}

} // namespace

int main(int argc, char** argv) {
    for (const auto& entry : std::filesystem::directory_iterator(VELDRUNE_IMAGE_REGRESSIONS)) {
        const std::string file = entry.path().filename().string();
        sizeregression::DeclaredSize size;
        if (!sizeregression::declaredSize(entry.path(), size)) {
            continue;
        }
        const std::string path = entry.path().string();
        benchmark::RegisterBenchmark(("check/" + file).c_str(), checkFile, path)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("second-decoder/" + file).c_str(), decodeFile, path)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
