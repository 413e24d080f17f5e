// Timings of the per-frame physics and of the normals the drawing needs, on the
// default cloth after it has fallen onto the ball for a while.

#include <time.h>

#include <benchmark/benchmark.h>

#include "physics/cloth.h"
#include "tests/physics/scenario.h"

namespace {

// Frames run before timing, so that the cloth hangs and touches the ball.
constexpr int kSettleFrames = 300;

struct SettledCloth {
    scenario::DefaultCloth fixture;
    SettledCloth() { scenario::run(fixture.cloth, kSettleFrames); }
};

// CPU time of this thread, in nanoseconds, like the benchmark's CPU column.
double threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// Mean CPU time of one constraint relaxation over the timed steps, in ns.
void countRelaxations(benchmark::State& state, const Cloth& cloth, double elapsedNs) {
    const double relaxations = static_cast<double>(state.iterations()) *
                               static_cast<double>(kRelaxationPasses) *
                               static_cast<double>(cloth.constraints.size());
    state.counters["ns_per_relaxation"] = elapsedNs / relaxations;
}

void BM_ClothStep(benchmark::State& state) {
    SettledCloth settled;
    Cloth& cloth = settled.fixture.cloth;
    const double start = threadCpuNs();
    for (auto _ : state) {
        cloth.step();
        benchmark::ClobberMemory();
    }
    countRelaxations(state, cloth, threadCpuNs() - start);
}
BENCHMARK(BM_ClothStep)->Unit(benchmark::kMicrosecond);

void BM_PhysicsFrame(benchmark::State& state) {
    SettledCloth settled;
    Cloth& cloth = settled.fixture.cloth;
    const scenario::Ball ball = scenario::ballAt(kSettleFrames);
    const double start = threadCpuNs();
    for (auto _ : state) {
        cloth.collideWithSphere(ball.radius, ball.centre);
        cloth.applyUniformForce(kGravity);
        cloth.step();
        benchmark::ClobberMemory();
    }
    // The whole frame per relaxation: collision, gravity and integration are
    // small beside 68,400 relaxations.
    countRelaxations(state, cloth, threadCpuNs() - start);
}
BENCHMARK(BM_PhysicsFrame)->Unit(benchmark::kMicrosecond);

void BM_WindPanel(benchmark::State& state) {
    SettledCloth settled;
    Cloth& cloth = settled.fixture.cloth;
    const Vec3 wind(0.01f, 0.01f, 0.01f);
    for (auto _ : state) {
        cloth.applyWind(wind);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WindPanel)->Unit(benchmark::kMicrosecond);

// The normalized averaged normal of every triangle corner, in drawing order.
void BM_VertexNormals(benchmark::State& state) {
    SettledCloth settled;
    const Cloth& cloth = settled.fixture.cloth;
    for (auto _ : state) {
        for (const std::unique_ptr<ClothTriangle>& triangle : cloth.triangles) {
            for (const Particle* corner : triangle->corners) {
                Vec3 n = Vec3::normalized(corner->averagedNormal());
                benchmark::DoNotOptimize(n);
            }
        }
    }
}
BENCHMARK(BM_VertexNormals)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
