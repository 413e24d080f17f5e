// Timings of the per-frame physics and of the normals the drawing needs, on the
// default cloth after it has fallen onto the ball for a while: the plain
// implementation against the fast one on every instruction set this processor
// runs, and the relaxation's arithmetic floor on each vector set. Times are CPU
// times of the benchmark thread; a summary of plain against fast, and of each
// step against its floor, with ratios, follows the table.

#include <time.h>

#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/relax_floor.h"
#include "physics/cloth.h"
#include "tests/physics/scenario.h"

namespace {

using scenario::kPanelWind;
using scenario::kSettleFrames;
// Force panel counts of the physics frame benchmarks.
constexpr int kPanelCounts[] = {0, 10, 100};

// Which implementation a benchmark runs: the plain one, or the fast one on a path.
struct Variant {
    std::string name;
    bool plain;
    SimdPath path;
};

std::vector<Variant> variants() {
    std::vector<Variant> list = {{"plain", true, SimdPath::Scalar}};
    for (SimdPath path : kAllSimdPaths) {
        if (simdPathSupported(path)) {
            list.push_back({simdPathName(path), false, path});
        }
    }
    return list;
}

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

void clothStep(benchmark::State& state, const Variant& v) {
    scenario::SettledCloth settled(v.path);
    Cloth& cloth = settled.cloth;
    const double start = threadCpuNs();
    for (auto _ : state) {
        if (v.plain) {
            cloth.stepPlain();
        } else {
            cloth.step();
        }
        benchmark::ClobberMemory();
    }
    countRelaxations(state, cloth, threadCpuNs() - start);
}

// A path's floor kernel and its lanes; null for a path without one.
struct FloorKernel {
    float (*relax)(long rounds, std::uint32_t flags);
    int (*lanes)();
};

FloorKernel floorKernel(SimdPath path) {
    switch (path) {
#if defined(__x86_64__)
    case SimdPath::Sse2:
        return {floor_sse2::relaxFloor, floor_sse2::lanes};
    case SimdPath::Avx2:
        return {floor_avx2::relaxFloor, floor_avx2::lanes};
    case SimdPath::Avx512:
        return {floor_avx512::relaxFloor, floor_avx512::lanes};
#endif
    default:
        return {nullptr, nullptr};
    }
}

// Rounds of the floor kernel per benchmark iteration: long enough that its
// set-up and the call are lost in the noise.
constexpr long kFloorRounds = 4096;

// The exact relaxation arithmetic held in registers in independent groups: the
// least CPU time a relaxation can take on this path.
void relaxFloor(benchmark::State& state, FloorKernel kernel) {
    const std::uint32_t everyEnd = kEndMask | (kEndMask << kEndBShift);
    const double start = threadCpuNs();
    for (auto _ : state) {
        benchmark::DoNotOptimize(kernel.relax(kFloorRounds, everyEnd));
    }
    const double relaxations = static_cast<double>(state.iterations()) *
                               static_cast<double>(kFloorRounds) * kFloorGroups * kernel.lanes();
    state.counters["ns_per_relaxation"] = (threadCpuNs() - start) / relaxations;
}

// One frame's physics as the main window runs it: collision, every panel's
// wind, gravity, the step.
void physicsFrame(benchmark::State& state, const Variant& v, int panels) {
    scenario::SettledCloth settled(v.path);
    Cloth& cloth = settled.cloth;
    const Ball ball = scenario::ballAt(kSettleFrames);
    const std::vector<FrameForce> forces = scenario::panelWinds(panels);
    const StepArithmetic arithmetic = v.plain ? StepArithmetic::plain : StepArithmetic::fast;
    const double start = threadCpuNs();
    for (auto _ : state) {
        stepCloth(cloth, ball, forces, arithmetic);
        benchmark::ClobberMemory();
    }
    countRelaxations(state, cloth, threadCpuNs() - start);
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// One more wind on an unmoved cloth: the fast path's face normals are already
// computed for these positions, as for every panel after the first in a frame.
void windPanel(benchmark::State& state, const Variant& v) {
    scenario::SettledCloth settled(v.path);
    Cloth& cloth = settled.cloth;
    for (auto _ : state) {
        if (v.plain) {
            cloth.applyWindPlain(kPanelWind);
        } else {
            cloth.applyWind(kPanelWind);
        }
        benchmark::ClobberMemory();
    }
}

// The 100 panels' winds of one frame on an unmoved cloth, the face normals
// already computed: what each panel's wind adds to the frame (ns_per_wind).
void windsOfAFrame(benchmark::State& state, const Variant& v) {
    scenario::SettledCloth settled(v.path);
    Cloth& cloth = settled.cloth;
    constexpr int kPanels = kPanelCounts[std::size(kPanelCounts) - 1];
    const std::vector<FrameForce> forces = scenario::panelWinds(kPanels);
    const double start = threadCpuNs();
    for (auto _ : state) {
        if (v.plain) {
            for (const FrameForce& f : forces) {
                cloth.applyWindPlain(f.force);
            }
        } else {
            cloth.applyForces(forces);
        }
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_wind"] =
        (threadCpuNs() - start) / (static_cast<double>(state.iterations()) * kPanels);
}

// The normalized averaged normal of every triangle corner, in drawing order.
// The fast path starts each time from moved particles, as after a step.
void vertexNormals(benchmark::State& state, const Variant& v) {
    scenario::SettledCloth settled(v.path);
    Cloth& cloth = settled.cloth;
    for (auto _ : state) {
        if (!v.plain) {
            cloth.surfaceNormals.facesComputed = false;
            cloth.surfaceNormals.markMoved();
        }
        for (const std::unique_ptr<ClothTriangle>& triangle : cloth.triangles) {
            for (const Particle* corner : triangle->corners) {
                Vec3 n = v.plain ? Vec3::normalized(corner->averagedNormal())
                                 : cloth.vertexNormalAt(cloth.indexOf(*corner));
                benchmark::DoNotOptimize(n);
            }
        }
    }
}

// Console output as usual, and for the summary each benchmark's least CPU time:
// with --benchmark_repetitions, the run least disturbed by other work on the
// machine (or the median, when only aggregates are reported).
class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || (run.run_type != Run::RT_Iteration && !median)) {
                continue;
            }
            const std::string& name = run.run_name.function_name;
            const auto perRelaxation = run.counters.find("ns_per_relaxation");
            if (perRelaxation != run.counters.end()) {
                const auto known = nsPerRelaxation.find(name);
                if (known == nsPerRelaxation.end() || perRelaxation->second < known->second) {
                    nsPerRelaxation[name] = perRelaxation->second;
                }
            }
            const double cpu = run.GetAdjustedCPUTime();
            const auto known = cpuTimes.find(name);
            if (known == cpuTimes.end() || cpu < known->second) {
                cpuTimes[name] = cpu;
            }
            unitNames[name] = benchmark::GetTimeUnitString(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // For each benchmark: plain, then every path with its speed-up over plain.
    void printSummary(const std::vector<std::string>& families,
                      const std::vector<Variant>& list) const {
        std::printf("\nPlain against fast (CPU time, speed-up = plain / fast):\n");
        for (const std::string& family : families) {
            const auto plain = cpuTimes.find(family + "/plain");
            if (plain == cpuTimes.end()) {
                continue;
            }
            std::printf("%-28s plain %9.2f %s", family.c_str(), plain->second,
                        unitNames.at(plain->first).c_str());
            for (const Variant& v : list) {
                const auto fast = cpuTimes.find(family + "/" + v.name);
                if (!v.plain && fast != cpuTimes.end()) {
                    std::printf("  %s %8.2f (x%.2f)", v.name.c_str(), fast->second,
                                plain->second / fast->second);
                }
            }
            std::printf("\n");
        }
    }

    // For each vector path: the step's time a relaxation against the floor's.
    void printFloorSummary(const std::vector<Variant>& list) const {
        std::printf("\nStep against the arithmetic floor (ns a relaxation, ratio = step / "
                    "floor):\n");
        for (const Variant& v : list) {
            const auto step = nsPerRelaxation.find("ClothStep/" + v.name);
            const auto floor = nsPerRelaxation.find("RelaxFloor/" + v.name);
            if (v.plain || step == nsPerRelaxation.end() || floor == nsPerRelaxation.end()) {
                continue;
            }
            std::printf("%-8s step %.3f  floor %.3f  ratio x%.2f\n", v.name.c_str(), step->second,
                        floor->second, step->second / floor->second);
        }
    }

  private:
    std::map<std::string, double> nsPerRelaxation;
    std::map<std::string, double> cpuTimes;
    std::map<std::string, std::string> unitNames;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    const std::vector<Variant> list = variants();
    std::vector<std::string> families = {"ClothStep", "WindPanel", "WindsOfAFrame",
                                         "VertexNormals"};
    for (int panels : kPanelCounts) {
        families.push_back("PhysicsFrame/panels:" + std::to_string(panels));
    }
    for (const Variant& v : list) {
        benchmark::RegisterBenchmark(("ClothStep/" + v.name).c_str(), clothStep, v)
            ->Unit(benchmark::kMicrosecond);
        const FloorKernel floor = floorKernel(v.path);
        if (!v.plain && floor.relax != nullptr) {
            benchmark::RegisterBenchmark(("RelaxFloor/" + v.name).c_str(), relaxFloor, floor)
                ->Unit(benchmark::kMicrosecond);
        }
        for (int panels : kPanelCounts) {
            benchmark::RegisterBenchmark(
                ("PhysicsFrame/panels:" + std::to_string(panels) + "/" + v.name).c_str(),
                physicsFrame, v, panels)
                ->Unit(benchmark::kMicrosecond);
        }
        benchmark::RegisterBenchmark(("WindPanel/" + v.name).c_str(), windPanel, v)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("WindsOfAFrame/" + v.name).c_str(), windsOfAFrame, v)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("VertexNormals/" + v.name).c_str(), vertexNormals, v)
            ->Unit(benchmark::kMicrosecond);
    }
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary(families, list);
    reporter.printFloorSummary(list);
    benchmark::Shutdown();
    return 0;
}
