#include "blocks_ahead.hpp"

#include <algorithm>
#include <system_error>

#include "core/encoder.hpp"

namespace pbo {

namespace {

// A worker publishes its groups in steps of this many (and when the file is done): often
// enough that the calling thread's stop questions and progress keep their pace (a step is
// at most a few MB of content, some tens of milliseconds of work), rare enough that
// waking the calling thread costs nothing beside the encoder's work (measured on a 48 MB
// addon at two workers: steps of 1024 groups made ~3,200 context switches, these ~950,
// most of them between files).
constexpr std::uint32_t kPublishGroups = 16384;

// Thrown from a worker's group callback once the calling thread has left: the encoder
// holds only RAII buffers, so unwinding through it is clean.
struct Abandoned {};

}  // namespace

BlocksAhead::BlocksAhead(FileSystem& fs, const std::vector<AheadJob>& jobs, unsigned workers,
                         AheadRead read, std::uint64_t aheadBytes)
    : fs_(fs),
      jobs_(jobs),
      read_(read),
      ahead_(kAheadFilesPerWorker * std::max(1u, workers)),
      workers_(std::max(1u, workers)),
      aheadBytes_(aheadBytes),
      slots_(jobs.size()) {
  threads_.reserve(workers);
  for (unsigned i = 0; i < workers; ++i) {
    try {
      threads_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      // The system has no thread to spare: those started do the work.
      break;
    }
  }
}

BlocksAhead::~BlocksAhead() {
  Stop();
}

void BlocksAhead::Stop() noexcept {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  abandoned_.store(true, std::memory_order_relaxed);
  windowMoved_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

bool BlocksAhead::MayTakeNext() const noexcept {
  if (next_ >= following_ + ahead_) return false;
  // A file for every worker is always allowed, however large: without it a worker would
  // wait for nothing.
  if (next_ < following_ + workers_) return true;
  const AheadJob& job = jobs_[next_];
  const std::uint64_t ahead = static_cast<std::uint64_t>(job.base - jobs_[following_].base) +
                              static_cast<std::uint64_t>(job.size);
  return ahead <= aheadBytes_;
}

void BlocksAhead::Work() noexcept {
  try {
    // Kept from file to file: a fresh buffer per file costs its pages anew each time.
    std::vector<std::uint8_t> content;
    while (true) {
      std::size_t i = 0;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        windowMoved_.wait(lock, [&] { return stop_ || next_ >= jobs_.size() || MayTakeNext(); });
        if (stop_ || next_ >= jobs_.size()) return;
        i = next_++;
        if (content.capacity() == 0 && !spare_.empty()) {
          content = std::move(spare_.back());
          spare_.pop_back();
        }
      }
      Produce(i, content);
    }
  } catch (...) {
    // Only the lock itself can fail here; the job this worker would have finished never
    // will, so the calling thread is told instead of waiting for it.
    try {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!broken_) broken_ = std::current_exception();
    } catch (...) {
    }
    published_.notify_all();
  }
}

void BlocksAhead::Produce(std::size_t i, std::vector<std::uint8_t>& content) {
  const AheadJob& job = jobs_[i];
  Slot& slot = slots_[i];
  Status status;
  std::vector<std::uint8_t> block;
  std::exception_ptr failure;
  std::uint32_t groups = 0;
  std::vector<Mark> marks;
  try {
    status = read_(fs_, job.path, job.size, content);
    if (status && job.compress) {
      std::uint32_t published = 0;
      auto onGroup = [&](std::int32_t consumed) {
        if (abandoned_.load(std::memory_order_relaxed)) throw Abandoned{};
        ++groups;
        if (IsProgressMark(job.base + consumed)) marks.emplace_back(groups, consumed);
        if (groups - published >= kPublishGroups) {
          Publish(i, groups, marks);
          published = groups;
        }
      };
      block = CompressEntry(content.data(), content.size(), onGroup);
    } else if (status) {
      block.swap(content);
    }
  } catch (const Abandoned&) {
    return;  // nobody follows this job any more
  } catch (...) {
    // Memory that ran out, most likely: the calling thread rethrows it when it gets here,
    // after the groups told before it.
    failure = std::current_exception();
  }
  bool followed = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    slot.groups = groups;
    slot.marks.insert(slot.marks.end(), marks.begin(), marks.end());
    slot.finished = true;
    slot.status = std::move(status);
    slot.block = std::move(block);
    slot.failure = failure;
    followed = i == following_;
  }
  if (followed) published_.notify_one();
}

void BlocksAhead::Publish(std::size_t i, std::uint32_t groups, std::vector<Mark>& marks) {
  Slot& slot = slots_[i];
  bool followed = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    slot.groups = groups;
    slot.marks.insert(slot.marks.end(), marks.begin(), marks.end());
    followed = i == following_;
  }
  marks.clear();
  // Only the calling thread waits here, and only for the job it follows: news of a job
  // further on would wake it for nothing.
  if (followed) published_.notify_one();
}

Status BlocksAhead::Follow(std::size_t i, FunctionRef<void()> afterGroup,
                           FunctionRef<void(std::int32_t)> onMark,
                           std::vector<std::uint8_t>& block) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The block of the job before goes back to the workers to read into.
    if (block.capacity() != 0 && spare_.size() < threads_.size()) {
      spare_.push_back(std::move(block));
    }
    block = std::vector<std::uint8_t>();
    following_ = i;
  }
  windowMoved_.notify_all();
  Slot& slot = slots_[i];
  std::uint32_t told = 0;
  std::size_t marksTold = 0;
  std::vector<Mark> marks;
  while (true) {
    std::uint32_t groups = 0;
    bool finished = false;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      published_.wait(lock, [&] { return slot.finished || slot.groups > told || broken_; });
      if (broken_) std::rethrow_exception(broken_);
      groups = slot.groups;
      finished = slot.finished;
      marks.assign(slot.marks.begin() + static_cast<std::ptrdiff_t>(marksTold), slot.marks.end());
      marksTold = slot.marks.size();
    }
    std::size_t next = 0;
    for (std::uint32_t group = told + 1; group <= groups; ++group) {
      afterGroup();
      if (next < marks.size() && marks[next].first == group) onMark(marks[next++].second);
    }
    told = groups;
    if (finished) break;
  }
  Status status;
  std::exception_ptr failure;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    status = std::move(slot.status);
    block = std::move(slot.block);
    failure = slot.failure;
    slot.marks = std::vector<Mark>();
  }
  if (failure) std::rethrow_exception(failure);
  return status;
}

}  // namespace pbo
