#include "parallel_compressor.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "core/parallel_encoder.hpp"

namespace pbo::tool {

namespace {

// Progress is published in steps of this many content bytes to keep the counter cheap.
constexpr std::int32_t kProgressStep = 1 << 16;
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

// One job's block: the file itself for a stored entry, its compressed form otherwise.
struct BlockResult {
  Status status;
  std::unique_ptr<FileView> file;
  std::vector<std::uint8_t> compressed;

  const std::uint8_t* data() const noexcept { return file ? file->data() : compressed.data(); }
  std::size_t size() const noexcept { return file ? file->size() : compressed.size(); }
};

// A compressed entry at least this large is read into memory of its own rather than the
// thread's scratch: the view takes fresh pages without zeroing them first (and in huge
// pages where the system has them), where growing the scratch to a large file's length
// fills it with zeros and faults it in 4 KiB at a time before a byte is read (measured on
// a single 24 MB file: about a quarter of the pack's processor time).
constexpr std::uint64_t kOwnViewSize = std::uint64_t{2} << 20;

// Thrown from the encoder's group callback when the run is to end; ReadBlock turns it into
// kInterrupted (the encoder holds only RAII buffers, so unwinding through it is clean).
struct Abandoned {};

// Reads one job's file and, for a compressed entry, compresses it. A stored entry's file
// is viewed (mapped when large), since its bytes are the block; a compressed entry's file
// below kOwnViewSize is read into `scratch`, a buffer each thread keeps from job to job (a
// fresh one per file costs its pages anew: measured, 2.5 times the system time of a pack
// in turn of many small files). A large file is parsed by `entryWorkers` threads besides this one.
// `abandon` is asked whenever progress is published; true ends the job with kInterrupted.
BlockResult ReadBlock(FileSystem& fs, const BlockJob& job, std::vector<std::uint8_t>& scratch,
                      unsigned entryWorkers, std::atomic<std::uint64_t>& progress,
                      BlockStopQuery abandon) {
  BlockResult result;
  try {
    // The content to compress is kept in `scratch` or, for a large file, in its own view.
    std::unique_ptr<FileView> view;
    const bool inScratch = job.compress && job.size < kOwnViewSize;
    IoResult read;
    if (inScratch) {
      read = fs.ReadWholeFile(job.path, scratch);
    } else {
      read = fs.ViewFile(job.path, job.compress ? view : result.file);
    }
    if (!read) {
      result.status = Status::Failed(StatusCode::kCannotReadFile, job.path, read.reason);
      return result;
    }
    const std::uint8_t* const content = inScratch ? scratch.data() : view ? view->data() : nullptr;
    const std::size_t size = inScratch ? scratch.size() : (view ? view : result.file)->size();
    if (size != job.size) {
      // The header already records the old length; an archive with other content would
      // disagree with its own header.
      result.status = Status::Failed(StatusCode::kFileChangedLength, job.path);
      result.file.reset();
      return result;
    }
    if (!job.compress) {
      progress.fetch_add(job.size, std::memory_order_relaxed);
      return result;
    }
    std::int32_t published = 0;
    auto onGroup = [&](std::int32_t consumed) {
      if (consumed - published >= kProgressStep) {
        if (abandon()) throw Abandoned{};
        progress.fetch_add(static_cast<std::uint64_t>(consumed - published),
                           std::memory_order_relaxed);
        published = consumed;
      }
    };
    result.compressed = CompressEntryParallel(content, size, {entryWorkers, 0}, onGroup);
    progress.fetch_add(job.size - static_cast<std::uint64_t>(published), std::memory_order_relaxed);
  } catch (const Abandoned&) {
    result = BlockResult();
    result.status = Status::Failed(StatusCode::kInterrupted, job.path);
  } catch (const std::bad_alloc&) {
    // On a worker thread an escaping exception would end the process.
    result = BlockResult();
    result.status = Status::Failed(StatusCode::kOutOfMemory, job.path);
  }
  return result;
}

Status Interrupted() {
  return Status::Failed(StatusCode::kInterrupted, {});
}

// One job after the other on the calling thread; each large one parsed by `threads`
// threads meanwhile when more than one is allowed.
Status RunSequential(FileSystem& fs, const std::vector<BlockJob>& jobs, unsigned threads,
                     BlockConsumer consume, BlockProgress progress, BlockStopQuery stopRequested) {
  std::atomic<std::uint64_t> done{0};
  std::vector<std::uint8_t> scratch;
  const unsigned entryWorkers = threads > 1 ? threads : 1;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (stopRequested()) return Interrupted();
    const BlockResult result = ReadBlock(fs, jobs[i], scratch, entryWorkers, done, stopRequested);
    if (!result.status) return result.status;
    Status consumed = consume(i, result.data(), result.size());
    if (!consumed) return consumed;
    progress(done.load(), {});
  }
  return Status::Ok();
}

// The shared state of one parallel run. Workers take the next job while it lies within
// the window [written, written + maxInFlight); the calling thread writes results in order.
class ParallelRun {
 public:
  ParallelRun(FileSystem& fs, const std::vector<BlockJob>& jobs, unsigned threads,
              std::size_t maxInFlight)
      : fs_(fs),
        jobs_(jobs),
        threads_(threads),
        maxInFlight_(maxInFlight),
        results_(jobs.size()),
        ready_(jobs.size(), false) {}

  Status Run(BlockConsumer consume, BlockProgress progress, BlockStopQuery stopRequested) {
    const unsigned count = std::max(1u, std::min(threads_, static_cast<unsigned>(jobs_.size())));
    Status status;
    {
      // Joins every worker however Collect ends, a failure or a stop included; abandoned_
      // makes a worker in the middle of a large file give it up instead of finishing it.
      Workers workers(*this, count);
      for (unsigned i = 0; i < count; ++i) workers.Start();
      status = Collect(consume, progress, stopRequested);
    }
    return status;
  }

 private:
  // The worker threads, told to end and joined when the object goes.
  class Workers {
   public:
    Workers(ParallelRun& run, unsigned count) : run_(run) { threads_.reserve(count); }
    ~Workers() {
      {
        std::lock_guard<std::mutex> lock(run_.mutex_);
        run_.stop_ = true;
      }
      run_.abandoned_.store(true, std::memory_order_relaxed);
      run_.changed_.notify_all();
      for (std::thread& thread : threads_) thread.join();
    }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
    void Start() {
      threads_.emplace_back([this] { run_.Work(); });
    }

   private:
    ParallelRun& run_;
    std::vector<std::thread> threads_;
  };

  void Work() {
    std::vector<std::uint8_t> scratch;
    while (true) {
      std::size_t index = 0;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] {
          return stop_ || next_ >= jobs_.size() || next_ < written_ + maxInFlight_;
        });
        if (stop_ || next_ >= jobs_.size()) return;
        index = next_++;
      }
      // A stored block is only read: that is left to the writing thread, which maps and
      // unmaps it in turn instead of every worker mapping files the writer then unmaps.
      BlockResult result;
      auto abandon = [this] { return abandoned_.load(std::memory_order_relaxed); };
      if (jobs_[index].compress) {
        result = ReadBlock(fs_, jobs_[index], scratch, EntryWorkers(index), progress_, abandon);
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        results_[index] = std::move(result);
        ready_[index] = true;
      }
      changed_.notify_all();
    }
  }

  // Files are spread over the threads; once fewer files are left to take than there are
  // threads, each of the last ones is parsed by every thread as well, so a large file at
  // the end does not keep one core busy while the others idle. (The threads then
  // outnumber the cores for a while; a chunk of a large file is the unit they share.)
  unsigned EntryWorkers(std::size_t index) const noexcept {
    return jobs_.size() - index <= threads_ ? threads_ : 1;
  }

  Status Collect(BlockConsumer consume, BlockProgress progress, BlockStopQuery stopRequested) {
    for (std::size_t i = 0; i < jobs_.size(); ++i) {
      if (stopRequested()) return Interrupted();
      BlockResult result;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!ready_[i]) {
          changed_.wait_for(lock, kProgressInterval);
          lock.unlock();
          if (stopRequested()) return Interrupted();
          progress(progress_.load(std::memory_order_relaxed), jobs_[i].name);
          lock.lock();
        }
        result = std::move(results_[i]);
        written_ = i + 1;
      }
      changed_.notify_all();
      if (!jobs_[i].compress) {
        result = ReadBlock(fs_, jobs_[i], scratch_, 1, progress_, stopRequested);
      }
      if (!result.status) return result.status;
      Status consumed = consume(i, result.data(), result.size());
      if (!consumed) return consumed;
      progress(progress_.load(std::memory_order_relaxed), {});
    }
    return Status::Ok();
  }

  FileSystem& fs_;
  const std::vector<BlockJob>& jobs_;
  unsigned threads_;
  std::size_t maxInFlight_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<BlockResult> results_;
  std::vector<bool> ready_;
  std::size_t next_ = 0;     // the next job a worker takes
  std::size_t written_ = 0;  // jobs handed to consume (or failed) so far
  bool stop_ = false;
  std::atomic<bool> abandoned_{false};  // set with stop_: workers give up their current job
  std::atomic<std::uint64_t> progress_{0};
  std::vector<std::uint8_t> scratch_;  // the writing thread's
};

}  // namespace

Status ParallelCompressor::Run(FileSystem& fs, const std::vector<BlockJob>& jobs,
                               BlockConsumer consume, BlockProgress progress,
                               BlockStopQuery stopRequested) {
  const bool anyCompressed =
      std::any_of(jobs.begin(), jobs.end(), [](const BlockJob& job) { return job.compress; });
  if (threads_ <= 1 || jobs.size() <= 1 || !anyCompressed) {
    return RunSequential(fs, jobs, threads_, consume, progress, stopRequested);
  }
  return ParallelRun(fs, jobs, threads_, maxInFlight_).Run(consume, progress, stopRequested);
}

}  // namespace pbo::tool
