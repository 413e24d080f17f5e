/*
 * Splits a job over a count of units between the calling thread and helper threads that live as
 * long as the object. forEach publishes the job under mutex_, raises generation_ and runs share 0
 * itself, while helpers waiting in serve wake on the new generation and take their own share, if
 * they have one. The last of them brings running_ to 0, which lets forEach return or rethrow.
 */
#include "render/texture_workers.h"

#include <algorithm>

namespace {

// Share k of `shares` over [0, count): contiguous, sizes differing by one.
std::pair<int, int> shareOf(int count, unsigned shares, unsigned k) {
    const auto bound = [count, shares](unsigned i) {
        // Multiplied in 64 bits so that the product cannot overflow. Ten units in 4 shares have
        // bounds 0, 2, 5, 7 and 10, so neighbours meet without gap or overlap.
        return static_cast<int>(static_cast<std::int64_t>(count) * i / shares);
    };
    return {bound(k), bound(k + 1)};
}

} // namespace

TextureWorkers::TextureWorkers(unsigned threads) {
    const unsigned helpers = std::max(threads, 1u) - 1;
    helpers_.reserve(helpers);
    for (unsigned i = 0; i < helpers; ++i) {
        helpers_.emplace_back([this, i] { serve(i); });
    }
}

TextureWorkers::~TextureWorkers() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& helper : helpers_) {
        helper.join();
    }
}

TextureWorkers& TextureWorkers::shared() {
    static TextureWorkers workers;
    return workers;
}

void TextureWorkers::serve(unsigned index) {
    std::uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
        if (stopping_) {
            return;
        }
        seen = generation_;
        // running_ counts just the helpers that have a share, so one without must leave it alone.
        if (index + 1 >= shares_) {
            continue;
        }
        const Work& work = *work_;
        const auto [begin, end] = shareOf(count_, shares_, index + 1);
        lock.unlock();
        std::exception_ptr thrown;
        try {
            work(begin, end);
        } catch (...) {
            thrown = std::current_exception();
        }
        lock.lock();
        if (thrown && !failure_) {
            failure_ = thrown;
        }
        if (--running_ == 0) {
            done_.notify_one();
        }
    }
}

void TextureWorkers::forEach(int count, std::int64_t outputBytes, const Work& work) {
    const unsigned shares = std::min(threads(), static_cast<unsigned>(std::max(count, 1)));
    if (shares < 2 || outputBytes < kParallelMinimumBytes) {
        work(0, count);
        return;
    }
    const std::lock_guard<std::mutex> job(jobMutex_);
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        work_ = &work;
        count_ = count;
        shares_ = shares;
        running_ = shares - 1;
        failure_ = nullptr;
        ++generation_;
    }
    wake_.notify_all();
    std::exception_ptr thrown;
    // An exception here has to wait: helpers may still be calling work, which belongs to the
    // caller.
    try {
        const auto [begin, end] = shareOf(count, shares, 0);
        work(begin, end);
    } catch (...) {
        thrown = std::current_exception();
    }
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return running_ == 0; });
    work_ = nullptr;
    if (!thrown) {
        thrown = failure_;
    }
    failure_ = nullptr;
    lock.unlock();
    if (thrown) {
        std::rethrow_exception(thrown);
    }
}
