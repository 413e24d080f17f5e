// One image file made into a texture with the library's flags, three ways,
// in one run: bare SOIL_load_OGL_texture; SOIL's decoding alone (the part
// both share); and the two-stage load the program uses. Needs $DISPLAY (Xvfb
// will do) and an image, e.g. a 12-megapixel photograph:
//   convert -size 4000x3000 -seed 7 plasma:fractal photo.jpg
//   veldrune-load-bench photo.jpg --benchmark_repetitions=3
//       --benchmark_enable_random_interleaving=true (one line)
// Times are wall-clock (the load spreads over two threads); CPU is that of
// the whole process, every thread.

#include <GL/freeglut.h>
#include <SOIL/SOIL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "render/texture_pipeline.h"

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

void BM_SoilLoad(benchmark::State& state) {
    for (auto _ : state) {
        finish(state, SOIL_load_OGL_texture(imagePath.c_str(), SOIL_LOAD_AUTO, SOIL_CREATE_NEW_ID,
                                            kLoadFlags));
    }
}

void BM_SoilDecodeOnly(benchmark::State& state) {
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

void BM_TwoStageLoad(benchmark::State& state) {
    for (auto _ : state) {
        finish(state, loadTextureFile(imagePath, runInPlace).id);
    }
}

BENCHMARK(BM_SoilLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_SoilDecodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_TwoStageLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
