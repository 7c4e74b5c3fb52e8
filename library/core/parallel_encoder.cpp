#include "parallel_encoder.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "block_buffer.hpp"
#include "bytes.hpp"
#include "checksum.hpp"
#include "decoder.hpp"
#include "encoder.hpp"
#include "item_groups.hpp"
#include "range_parse.hpp"

namespace pbo {

namespace {

// Chunks chosen for a content: about four per worker, so a worker that falls behind
// (another program on its core) holds up the writer for a quarter of its share at most,
// but no larger than this, so the writer's progress keeps moving.
constexpr std::size_t kMaxAutoChunk = std::size_t{1} << 20;
constexpr std::size_t kChunksPerWorker = 4;

// Workers parse at most this many chunks per worker ahead of the one being written,
// which bounds the items held in memory.
constexpr std::size_t kAheadPerWorker = 2;

// One chunk: its stretch of content and the parse begun at its start, which covers every
// position of the stretch at which that parse starts an item.
struct Chunk {
  std::size_t begin = 0;
  std::size_t end = 0;
  ItemStream items;
  std::uint32_t sum = 0;  // ByteSum of the stretch
  bool done = false;      // guarded by Chunks::mutex
};

// The chunks and the worker threads that parse them. The destructor tells the workers to
// give up and joins them, however the writer leaves.
class Chunks {
 public:
  Chunks(const std::uint8_t* content, std::size_t size, std::size_t chunkSize, unsigned workers)
      : content_(content), size_(size), ahead_(kAheadPerWorker * workers) {
    const std::size_t count = (size + chunkSize - 1) / chunkSize;
    chunks_ = std::make_unique<Chunk[]>(count);
    count_ = count;
    for (std::size_t i = 0; i < count; ++i) {
      chunks_[i].begin = i * chunkSize;
      chunks_[i].end = std::min(size, (i + 1) * chunkSize);
    }
    threads_.reserve(workers);
    for (unsigned i = 0; i < workers; ++i) {
      try {
        threads_.emplace_back([this] { Work(); });
      } catch (const std::system_error&) {
        // The system has no thread to spare: those started do the work (none: the
        // caller compresses on its own thread).
        break;
      }
    }
  }

  bool HasWorkers() const noexcept { return !threads_.empty(); }

  ~Chunks() { Stop(); }
  Chunks(const Chunks&) = delete;
  Chunks& operator=(const Chunks&) = delete;

  std::size_t Count() const noexcept { return count_; }
  const Chunk& operator[](std::size_t i) const noexcept { return chunks_[i]; }

  // Waits until chunk i is parsed; rethrows what a worker failed with.
  const Chunk& WaitFor(std::size_t i) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return chunks_[i].done || failure_; });
    if (failure_) std::rethrow_exception(failure_);
    return chunks_[i];
  }

  // The writer has moved on to chunk i: the item buffers of the chunks before it go back
  // to the workers, who may go further ahead.
  void WritingAt(std::size_t i) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (std::size_t k = writing_; k < i; ++k) {
        if (chunks_[k].done) spare_.push_back(std::move(chunks_[k].items));
      }
      writing_ = std::max(writing_, i);
    }
    changed_.notify_all();
  }

  // Once the block is written: ends the workers (some may still parse chunks the
  // writer no longer needs) and gives the checksum of the whole content, the sum of the
  // chunks' sums (each parsed chunk summed by its worker, the others here).
  std::uint32_t FinishAndSum() {
    Stop();
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < count_; ++i) {
      const Chunk& chunk = chunks_[i];
      sum += chunk.done ? chunk.sum : ByteSum(content_ + chunk.begin, chunk.end - chunk.begin);
    }
    return sum;
  }

 private:
  void Work() noexcept {
    try {
      // One parser per worker: the chunks it takes only go forward, as a parser needs.
      RangeParser parser(content_, size_);
      std::vector<ItemStream> spare;
      while (true) {
        std::size_t i = 0;
        {
          std::unique_lock<std::mutex> lock(mutex_);
          changed_.wait(lock,
                        [&] { return stop_ || next_ >= count_ || next_ < writing_ + ahead_; });
          if (stop_ || next_ >= count_) return;
          i = next_++;
          // A buffer the writer is done with: its pages are already mapped, where a fresh
          // one for every chunk costs a page fault per 4 KB (measured: a sixth of the
          // time on binary content).
          if (!spare_.empty()) {
            spare.push_back(std::move(spare_.back()));
            spare_.pop_back();
          }
        }
        Chunk& chunk = chunks_[i];
        if (!spare.empty()) {
          chunk.items = std::move(spare.back());
          spare.pop_back();
          chunk.items.Clear();
        }
        chunk.sum = ByteSum(content_ + chunk.begin, chunk.end - chunk.begin);
        parser.Parse(chunk.begin, chunk.end, chunk.items, &abandoned_);
        {
          std::lock_guard<std::mutex> lock(mutex_);
          chunk.done = true;
        }
        changed_.notify_all();
      }
    } catch (...) {
      // Out of memory, most likely; the writer rethrows it.
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!failure_) failure_ = std::current_exception();
      }
      changed_.notify_all();
    }
  }

  void Stop() noexcept {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    abandoned_.store(true, std::memory_order_relaxed);
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
  }

  const std::uint8_t* content_;
  std::size_t size_;
  std::size_t ahead_;
  std::unique_ptr<Chunk[]> chunks_;
  std::size_t count_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t next_ = 0;     // the next chunk a worker takes
  std::size_t writing_ = 0;  // the chunk the writer is in
  bool stop_ = false;
  std::exception_ptr failure_;
  std::vector<ItemStream> spare_;       // item buffers of written chunks, for the next ones
  std::atomic<bool> abandoned_{false};  // set with stop_: a parse in progress gives up
  std::vector<std::thread> threads_;
};

}  // namespace

std::size_t ParallelChunkSize(std::size_t size, const ParallelEncoding& how) noexcept {
  if (size == 0) return 0;
  if (how.chunkSize != 0) return how.chunkSize;
  if (how.workers <= 1) return 0;
  const std::size_t chunk =
      std::clamp(size / (kChunksPerWorker * how.workers), kMinParallelChunk, kMaxAutoChunk);
  return size >= 2 * chunk ? chunk : 0;
}

std::vector<std::uint8_t> CompressEntryParallel(const std::uint8_t* content, std::size_t size,
                                                const ParallelEncoding& how,
                                                FunctionRef<void(std::int32_t)> onGroup) {
  const std::size_t chunkSize = ParallelChunkSize(size, how);
  if (chunkSize == 0) return CompressEntry(content, size, onGroup);

  Chunks chunks(content, size, chunkSize, std::max(1u, how.workers));
  if (!chunks.HasWorkers()) return CompressEntry(content, size, onGroup);
  // Made once the workers run: its first pages are touched while they parse.
  constexpr std::size_t kGroupItems = 8;
  BlockBuffer block(size + (size + kGroupItems - 1) / kGroupItems + kChecksumSize);
  GroupWriter writer(block, onGroup);
  // Where the parses have not met, the writer parses by itself in stretches that double
  // from kFirstStretch (the parses usually meet within a few dozen bytes), looking for a
  // meeting after each. Its own items are the whole entry's parse as well. Its parser is
  // made when first needed, with small tables (it is made on every call, and touching
  // the large ones costs more than the few dozen bytes it usually parses); once it has
  // parsed kOwnLarge bytes (content whose parses do not meet) it gets the large ones.
  constexpr std::size_t kFirstStretch = 32;
  constexpr std::size_t kLongestStretch = 64 * 1024;
  constexpr std::size_t kOwnLarge = 256 * 1024;
  std::optional<RangeParser> own;
  bool ownLarge = false;
  std::size_t ownParsed = 0;
  ItemStream ownItems;
  std::size_t stretch = kFirstStretch;

  std::size_t current = 0;  // the chunk whose stretch holds the position
  const Chunk* chunk = &chunks.WaitFor(0);
  ItemCursor cursor;
  cursor.Start(chunk->items, chunk->begin);
  std::size_t position = 0;
  while (position < size) {
    if (position >= chunk->end) {
      // Past the chunk: look for the position among the item starts of the chunk that
      // holds it.
      while (position >= chunks[current].end) ++current;
      chunks.WritingAt(current);
      chunk = &chunks.WaitFor(current);
      cursor.Start(chunk->items, chunk->begin);
    }
    while (!cursor.AtEnd() && cursor.Position() < position) cursor.Advance();
    if (!cursor.AtEnd() && cursor.Position() == position) {
      // The parses meet: the chunk's items from here to its end are the entry's.
      writer.PutRest(cursor);
      position = cursor.Position();
      stretch = kFirstStretch;
      continue;
    }
    if (!own) own.emplace(content, size, RangeParser::Tables::kSmall);
    if (!ownLarge && ownParsed >= kOwnLarge) {
      own.emplace(content, size);
      ownLarge = true;
    }
    ownItems.Clear();
    const std::size_t reached =
        own->Parse(position, std::min(chunk->end, position + stretch), ownItems, nullptr);
    ItemCursor ownCursor;
    ownCursor.Start(ownItems, position);
    writer.PutRest(ownCursor);
    ownParsed += reached - position;
    position = reached;
    stretch = std::min(2 * stretch, kLongestStretch);
  }
  const std::size_t used = writer.Finish(position);
  WriteLe32(block.Room(used, kChecksumSize) + used, chunks.FinishAndSum());
  return block.Take(used + kChecksumSize);
}

}  // namespace pbo
