// One image file made into a texture with the library's flags, in one run:
// bare SOIL_load_OGL_texture; SOIL's decoding alone, from the file and from
// the file's bytes in memory; and the program's load (TextureLibrary's three
// stages in place). Ends with the load against each, from the medians, and
// whether the load's levels are SOIL's, byte for byte. Needs $DISPLAY (Xvfb
// will do) and an image, e.g. a 12-megapixel photograph:
//   convert -size 4000x3000 -seed 7 plasma:fractal photo.jpg
//   veldrune-load-bench photo.jpg --benchmark_repetitions=5
//       --benchmark_enable_random_interleaving=true (one line)
// Times are wall-clock (the load spreads over a thread a core); CPU is that
// of the whole process, every thread.

#include <GL/freeglut.h>
#include <SOIL/SOIL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "render/texture_library.h"

namespace {

constexpr unsigned int kLoadFlags = SOIL_FLAG_MIPMAPS | SOIL_FLAG_MULTIPLY_ALPHA |
                                    SOIL_FLAG_INVERT_Y | SOIL_FLAG_COMPRESS_TO_DXT |
                                    SOIL_FLAG_NTSC_SAFE_RGB;

std::string imagePath;

// The texture is finished and dropped before the next load.
void finish(benchmark::State& state, GLuint id) {
    glFinish();
    if (id == 0) {
        state.SkipWithError("load failed");
    }
    glDeleteTextures(1, &id);
}

GLuint programLoad() {
    TextureLibrary library;
    return library.load(imagePath, imagePath);
}

void BM_SoilLoad(benchmark::State& state) {
    for (auto _ : state) {
        finish(state, SOIL_load_OGL_texture(imagePath.c_str(), SOIL_LOAD_AUTO, SOIL_CREATE_NEW_ID,
                                            kLoadFlags));
    }
}

void BM_SoilDecodeFile(benchmark::State& state) {
    for (auto _ : state) {
        int width = 0, height = 0, channels = 0;
        unsigned char* pixels =
            SOIL_load_image(imagePath.c_str(), &width, &height, &channels, SOIL_LOAD_AUTO);
        if (pixels == nullptr) {
            state.SkipWithError("decode failed");
        }
        SOIL_free_image_data(pixels);
    }
}

void BM_SoilDecodeMemory(benchmark::State& state) {
    std::ifstream file(imagePath, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                           std::istreambuf_iterator<char>());
    for (auto _ : state) {
        int width = 0, height = 0, channels = 0;
        unsigned char* pixels =
            SOIL_load_image_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width,
                                        &height, &channels, SOIL_LOAD_AUTO);
        if (pixels == nullptr) {
            state.SkipWithError("decode failed");
        }
        SOIL_free_image_data(pixels);
    }
}

void BM_ProgramLoad(benchmark::State& state) {
    for (auto _ : state) {
        finish(state, programLoad());
    }
}

BENCHMARK(BM_SoilLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_SoilDecodeFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_SoilDecodeMemory)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_ProgramLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// Keeps each benchmark's median real time (its mean when run once).
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || (run.run_type == Run::RT_Iteration && run.repetitions <= 1)) {
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
    }
    std::map<std::string, double> times;
};

// The levels of a texture as GL holds them, compressed or not.
std::vector<std::vector<unsigned char>> levelsOf(GLuint id) {
    std::vector<std::vector<unsigned char>> levels;
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (GLint level = 0;; ++level) {
        GLint width = 0, height = 0, compressed = 0, size = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
        if (width == 0 || height == 0) {
            return levels;
        }
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED, &compressed);
        if (compressed != 0) {
            glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
            levels.emplace_back(static_cast<std::size_t>(size));
            glGetCompressedTexImage(GL_TEXTURE_2D, level, levels.back().data());
        } else {
            levels.emplace_back(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                4);
            glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, levels.back().data());
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    glutInit(&argc, argv);
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s IMAGE [benchmark options]\n", argv[0]);
        return 2;
    }
    imagePath = argv[1];
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA);
    glutInitWindowSize(64, 64);
    glutCreateWindow("veldrune-load-bench");
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto time = [&reporter](const char* name) { return reporter.times[name]; };
    const double load = time("BM_ProgramLoad");
    if (load > 0) {
        std::printf("load / SOIL's decode of the file:      %.3f (limit 1.15)\n",
                    load / time("BM_SoilDecodeFile"));
        std::printf("load / SOIL's decode of its bytes:     %.3f\n",
                    load / time("BM_SoilDecodeMemory"));
        std::printf("bare SOIL load / load:                 %.2f (at least 3.5)\n",
                    time("BM_SoilLoad") / load);
    }
    // SOIL uploads tightly packed levels with whatever alignment is current.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLuint ours = programLoad();
    const GLuint soils =
        SOIL_load_OGL_texture(imagePath.c_str(), SOIL_LOAD_AUTO, SOIL_CREATE_NEW_ID, kLoadFlags);
    const bool same = ours != 0 && soils != 0 && levelsOf(ours) == levelsOf(soils);
    std::printf("levels identical to bare SOIL's:       %s\n", same ? "yes" : "NO");
    return same ? 0 : 1;
}
