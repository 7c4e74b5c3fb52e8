/*
 * Compresses a list of files and hands each block to a callback in list order, either in a plain
 * loop or with worker threads. In the threaded case workers claim job indexes, compress outside
 * the lock and park each result in the slot of its index, while the calling thread waits for slot
 * after slot, empties it and runs the callback. One mutex guards the slots, the indexes and the
 * stop flag, and one condition variable carries the news both ways. The byte counter is atomic and
 * stays outside that lock.
 */
#include "block_pipeline.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#include "encoder.hpp"
#include "mapped_file.hpp"

namespace pbo::tool {

namespace {

// Progress is published in steps of this many content bytes to keep the counter cheap.
constexpr std::int32_t kProgressStep = 1 << 16;
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

// Either `block` counts (`ok` true) or `error` does; `ok` starts false, so a failure path only
// fills in the reason.
struct BlockResult {
  bool ok = false;
  std::vector<std::uint8_t> block;
  std::string error;
};

// Reads one file through a mapping and compresses it.
BlockResult CompressFile(const BlockJob& job, std::atomic<std::uint64_t>& progress) {
  BlockResult result;
  MappedFile file;
  std::string reason;
  if (!file.Open(job.path, reason)) {
    result.error = "cannot read file: " + reason;
    return result;
  }
  if (file.size() != job.size) {
    // The header already records the old length; an archive with other content would
    // disagree with its own header.
    result.error = "the file changed its length while it was being packed";
    return result;
  }
  std::int32_t published = 0;
  auto onGroup = [&](std::int32_t consumed) {
    if (consumed - published >= kProgressStep) {
      progress.fetch_add(static_cast<std::uint64_t>(consumed - published),
                         std::memory_order_relaxed);
      published = consumed;
    }
  };
  try {
    result.block = CompressEntry(file.data(), file.size(), onGroup);
  } catch (const std::bad_alloc&) {
    // On a worker thread an escaping exception would end the process.
    result.error = "not enough memory to compress the file";
    return result;
  }
  // Adds what the steps left over, so a finished file counts exactly its size: with 100000 bytes
  // and 70000 published, 30000 are added here.
  progress.fetch_add(job.size - static_cast<std::uint64_t>(published), std::memory_order_relaxed);
  result.ok = true;
  return result;
}

bool RunSequential(const std::vector<BlockJob>& jobs, const PipelineOptions& options,
                   const std::function<bool(std::size_t, std::vector<std::uint8_t>&)>& consume,
                   PipelineFailure& failure) {
  std::atomic<std::uint64_t> progress{0};
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    BlockResult result = CompressFile(jobs[i], progress);
    if (!result.ok) {
      failure = {jobs[i].path, result.error};
      return false;
    }
    if (!consume(i, result.block)) {
      // An empty error marks a refusal by `consume`; CompressFile gives a reason with each of its
      // failures.
      failure = {jobs[i].path, {}};
      return false;
    }
    if (options.onProgress) options.onProgress(progress.load());
  }
  return true;
}

// The shared state of one parallel run. Workers take the next job while it lies within
// the window [written, written + maxInFlight); the calling thread writes results in order.
class ParallelRun {
 public:
  // The slots are sized up front, so storing a result never moves the others. `ready_` packs its
  // flags as bits, so even writes to different indexes need the mutex.
  ParallelRun(const std::vector<BlockJob>& jobs, const PipelineOptions& options)
      : jobs_(jobs), options_(options), results_(jobs.size()), ready_(jobs.size(), false) {}

  bool Run(const std::function<bool(std::size_t, std::vector<std::uint8_t>&)>& consume,
           PipelineFailure& failure) {
    const unsigned count =
        std::max(1u, std::min(options_.threads, static_cast<unsigned>(jobs_.size())));
    std::vector<std::thread> workers;
    workers.reserve(count);
    for (unsigned i = 0; i < count; ++i) workers.emplace_back([this] { Work(); });
    // Collect may return early on a failure while workers are still busy; each finishes the file
    // it is on, then sees `stop_`. They use this object, so they are joined before Run returns.
    const bool ok = Collect(consume, failure);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& worker : workers) worker.join();
    return ok;
  }

 private:
  void Work() {
    while (true) {
      std::size_t index = 0;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] {
          return stop_ || next_ >= jobs_.size() || next_ < written_ + options_.maxInFlight;
        });
        if (stop_ || next_ >= jobs_.size()) return;
        index = next_++;
      }
      BlockResult result = CompressFile(jobs_[index], progress_);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        results_[index] = std::move(result);
        ready_[index] = true;
      }
      // Workers and the collecting thread wait on the same condition, so waking just one could
      // wake the wrong one.
      changed_.notify_all();
    }
  }

  bool Collect(const std::function<bool(std::size_t, std::vector<std::uint8_t>&)>& consume,
               PipelineFailure& failure) {
    for (std::size_t i = 0; i < jobs_.size(); ++i) {
      BlockResult result;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!ready_[i]) {
          // The timeout wakes this thread for progress even when no block is finished.
          changed_.wait_for(lock, kProgressInterval);
          if (options_.onProgress) {
            // The callback runs unlocked so workers can go on storing results; the loop then tests
            // the slot again under the lock.
            lock.unlock();
            options_.onProgress(progress_.load(std::memory_order_relaxed));
            lock.lock();
          }
        }
        result = std::move(results_[i]);
        // Advanced before `consume` runs, so the block being written no longer fills the window:
        // with `maxInFlight` 2 and i = 3, jobs 4 and 5 may be taken meanwhile.
        written_ = i + 1;
      }
      changed_.notify_all();
      if (!result.ok) {
        failure = {jobs_[i].path, result.error};
        return false;
      }
      if (!consume(i, result.block)) {
        failure = {jobs_[i].path, {}};
        return false;
      }
      if (options_.onProgress) options_.onProgress(progress_.load(std::memory_order_relaxed));
    }
    return true;
  }

  const std::vector<BlockJob>& jobs_;
  const PipelineOptions& options_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<BlockResult> results_;
  std::vector<bool> ready_;
  std::size_t next_ = 0;     // the next job a worker takes
  std::size_t written_ = 0;  // jobs handed to consume (or failed) so far
  bool stop_ = false;
  std::atomic<std::uint64_t> progress_{0};
};

}  // namespace

bool CompressInOrder(const std::vector<BlockJob>& jobs, const PipelineOptions& options,
                     const std::function<bool(std::size_t, std::vector<std::uint8_t>&)>& consume,
                     PipelineFailure& failure) {
  if (options.threads <= 1 || jobs.size() <= 1) {
    return RunSequential(jobs, options, consume, failure);
  }
  return ParallelRun(jobs, options).Run(consume, failure);
}

}  // namespace pbo::tool
