#pragma once
// A pack's blocks read and compressed ahead on worker threads, one file per thread, and
// followed in archive order by the calling thread as if it compressed them itself.
//
// The calling thread asks for each block in turn (Follow). It is told of every group the
// encoder finished on that file, in order, as the worker finishes it, so the stop
// questions and the progress steps it derives are those of compressing on its own thread;
// only the waiting between them differs. At most two files per worker are read or held
// ahead of the one being followed (and a bounded number of bytes), which bounds the
// memory in use. The threads are
// created with the object and joined by its destructor, however the caller leaves.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/function_ref.hpp"
#include "platform/platform.hpp"
#include "status.hpp"

namespace pbo {

// Progress is reported within an entry whenever the content bytes done reach a positive
// multiple of this.
inline constexpr std::int64_t kProgressMarkBytes = 1000;

inline bool IsProgressMark(std::int64_t done) noexcept {
  return done > 0 && done % kProgressMarkBytes == 0;
}

struct AheadJob {
  std::string path;       // the file to read
  std::int32_t size = 0;  // the length the header records (> 0)
  bool compress = true;   // false: the block is the file's bytes
  std::int64_t base = 0;  // content bytes of the jobs before it
};

// Reads a job's file into `content`; a failure, or a length other than `size`, is the
// status the pack reports. Called on the worker threads.
using AheadRead = Status (*)(FileSystem& fs, const std::string& path, std::int32_t size,
                             std::vector<std::uint8_t>& content);

// How far the workers may run ahead of the file the calling thread follows: at most this
// many files per worker, and beyond the first file of each worker, at most kAheadBytes of
// content (files included whole). A deep window keeps a worker that the system starves
// (another program on its core) from stalling the others: at two files per worker the
// pack at two workers took 1.21 times one worker's time with the other core held by a
// competing compression, at eight 0.94 (and 0.67 instead of 0.89 with it free). The
// bytes bound keeps a 32-bit caller's address space for large files.
inline constexpr std::size_t kAheadFilesPerWorker = 8;
inline constexpr std::uint64_t kAheadBytes = std::uint64_t{64} << 20;

class BlocksAhead {
 public:
  BlocksAhead(FileSystem& fs, const std::vector<AheadJob>& jobs, unsigned workers, AheadRead read,
              std::uint64_t aheadBytes = kAheadBytes);
  ~BlocksAhead();
  BlocksAhead(const BlocksAhead&) = delete;
  BlocksAhead& operator=(const BlocksAhead&) = delete;

  // False when the system gave no thread: the caller compresses on its own.
  bool HasWorkers() const noexcept { return !threads_.empty(); }

  // Follows job `i` (0, 1, 2... in turn): `afterGroup` after every group the encoder
  // finished, in order, and `onMark(consumed)` right after the group where the job's base
  // plus the bytes consumed is a progress mark. Returns the read's failure (no group
  // then), else leaves the block in `block` (valid until the next call). An exception
  // `afterGroup` or `onMark` throws leaves the call and ends the job; one a worker met
  // (memory that ran out) is rethrown here once its groups are told.
  Status Follow(std::size_t i, FunctionRef<void()> afterGroup,
                FunctionRef<void(std::int32_t)> onMark, std::vector<std::uint8_t>& block);

 private:
  using Mark = std::pair<std::uint32_t, std::int32_t>;  // group number (from 1), consumed

  // One job's outcome, guarded by mutex_: published by its worker as it goes.
  struct Slot {
    std::uint32_t groups = 0;
    std::vector<Mark> marks;
    bool finished = false;
    Status status;
    std::vector<std::uint8_t> block;
    std::exception_ptr failure;
  };

  void Work() noexcept;
  void Produce(std::size_t i, std::vector<std::uint8_t>& content);
  void Publish(std::size_t i, std::uint32_t groups, std::vector<Mark>& marks);
  void Stop() noexcept;
  // Whether a worker may take job next_ now (called with mutex_ held).
  bool MayTakeNext() const noexcept;

  FileSystem& fs_;
  const std::vector<AheadJob>& jobs_;
  AheadRead read_;
  std::size_t ahead_;
  std::size_t workers_;
  std::uint64_t aheadBytes_;
  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::condition_variable windowMoved_;  // for the workers: the window or stop_ changed
  std::condition_variable published_;    // for the calling thread: its job has news
  std::size_t next_ = 0;                 // the next job a worker takes
  std::size_t following_ = 0;            // the job the calling thread follows
  bool stop_ = false;
  std::exception_ptr broken_;  // a worker that could not go on (its job never finishes)
  std::vector<std::vector<std::uint8_t>> spare_;  // followed blocks, to read the next ones into
  std::atomic<bool> abandoned_{false};            // set with stop_: a compression gives up
  std::vector<std::thread> threads_;
};

}  // namespace pbo
