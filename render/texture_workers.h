#pragma once

// The threads that share out the arithmetic of a texture load. Every unit of
// work writes only its own outputs, so the result does not depend on how the
// units are shared out or on how many threads there are.

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TextureWorkers {
  public:
    // Work over [begin, end) of a count of units.
    using Work = std::function<void(int begin, int end)>;

    // `threads` in all, the caller's included (at least 1): by default one a
    // core. The helpers start here and wait for work until destruction.
    explicit TextureWorkers(unsigned threads = std::thread::hardware_concurrency());
    ~TextureWorkers();
    TextureWorkers(const TextureWorkers&) = delete;
    TextureWorkers& operator=(const TextureWorkers&) = delete;

    // Calls work over [0, count) in one contiguous share a thread, the first
    // on the caller's thread, and returns when every share has ended. A job
    // of less than kParallelMinimumBytes of output runs on the caller alone.
    // An exception thrown by any share is thrown here, once all have ended
    // (the first one caught, when several throw). Jobs given from several
    // threads run one after another; work must not give a job itself.
    void forEach(int count, std::int64_t outputBytes, const Work& work);

    unsigned threads() const { return static_cast<unsigned>(helpers_.size()) + 1; }

    // Shared by every load of the process that is given no workers of its own.
    static TextureWorkers& shared();

    // Below this many bytes of output another thread costs more than it saves.
    static constexpr std::int64_t kParallelMinimumBytes = 64 * 1024;

  private:
    void serve(unsigned index);

    std::vector<std::thread> helpers_;
    // Held for the whole of a job.
    std::mutex jobMutex_;
    // Guards the job's fields below.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    // The job: work over count units in `shares` shares; helper i runs share
    // i + 1 when i + 1 < shares.
    const Work* work_ = nullptr;
    int count_ = 0;
    unsigned shares_ = 0;
    std::uint64_t generation_ = 0;
    unsigned running_ = 0;
    std::exception_ptr failure_;
    bool stopping_ = false;
};
