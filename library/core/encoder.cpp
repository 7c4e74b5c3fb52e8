#include "encoder.hpp"

#include "range_parse.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <type_traits>
#include <variant>

#include "block_buffer.hpp"
#include "bytes.hpp"
#include "checksum.hpp"
#include "decoder.hpp"

// The match finder keeps, for a few key lengths m ("levels"), hash chains over the
// positions of the window: a head table per level and a ring of 4096 links to the
// previous position of the same bucket, so its memory does not depend on the content's
// size. A candidate s whose agreement k(s) with the look-ahead is at least m has the
// same m-byte key as the current position, so it is on the level-m chain of that key
// (with whatever else shares the hash bucket).
//
// The rule to reproduce: the nearest candidate with k == n, else the farthest with the
// greatest k >= 3 (call it K). The search:
//  - in text, the nearest candidate (p - 1) is tried alone first: in a run it is a full
//    match, and the chains are then not needed at all (positions more than a window back
//    are never put on them);
//  - a probe of a level walks its chain nearest first up to the first candidate with
//    k >= m. Its k is a lower bound of K; no such candidate means K < m. A probe that
//    meets a full match has the nearest one, since every full match is on every chain;
//  - probes of the shortest level, then the longest, then upwards from the highest
//    level within the lower bound, fix the highest level whose length is within K;
//  - that level's chain holds every candidate with K: walking all of it nearest first
//    with "equal replaces" gives the farthest one. When some level found nothing, every
//    agreement ends inside the first word (no key is longer) and the walk compares one
//    word per step;
//  - when K is exactly a level's length (the level one byte longer found nothing), the
//    answer is the oldest position of the window on that level's chain whose key agrees.
//    The walks of such a chain leave forward links behind, so later searches of the same
//    bucket start from the oldest end and stop at the first agreeing position.
// The spaces before the content (negative positions) are farther than every real
// candidate; they are checked afterwards, continuing the rule's scan order.
//
// Nearly every search has its 24 look-ahead bytes inside the content; it runs with
// n = 18 as a constant and the look-ahead preloaded as three words. The last positions
// of the content take a byte-wise path.
//
// The level lengths and the bucket count trade the work of indexing every position on
// every level against the length of the chains walked; they were chosen by measurement
// on text, binary, random and two-letter data (a level for 8-byte keys in the binary
// set, or fewer levels, cost up to a third of the binary speed; fewer buckets for
// contents of 8 to 64 KB made their chains longer and the search slower). Every key is
// at most 8 bytes and hashes from one product of the first word.
//
// Comparisons take 64-bit words in every build. In the 32-bit build the agreement within
// a word is found from its two halves (AgreeingBytes): GCC has no inline 64-bit bit scan
// for that target. Comparing every word half by half there measured no faster, so the
// rest stays as in the 64-bit builds.

static_assert(std::endian::native == std::endian::little,
              "word-wise comparison counts agreeing bytes from the low end");

namespace pbo {
namespace {

// How the search is set up for a kind of content.
//
// kLengths: key lengths of the chain levels, shortest first. The shortest is the least
// usable match length, so every candidate worth having is on some chain. The longest
// need not be the greatest match length: a full-length candidate is on every chain. Keys
// are at most one word long.
//
// kTryNearestFirst: whether the nearest candidate is tried before the chains, which pays
// where runs are common.
//
// Two sets, chosen per content (see LooksBinary). Content of a small alphabet (text) has
// long agreements and runs; the 8-byte level keeps its chains short. Binary content has
// few runs and many agreements of 3 to 7 bytes, on long chains: with a level for every
// length from 3 to 7, a level that finds nothing proves the greatest agreement is
// exactly one byte shorter, and the oldest agreeing candidate is taken without walking
// the rest (see OldestAgreeing).
template <bool kTriesNearestFirst, int... kKeyLengths>
struct LevelSet {
  static constexpr bool kTryNearestFirst = kTriesNearestFirst;
  static constexpr std::array<int, sizeof...(kKeyLengths)> kLengths = {kKeyLengths...};
};
using TextLevels = LevelSet<true, 3, 8>;
using BinaryLevels = LevelSet<false, 3, 4, 5, 6, 7>;

// Whether the content looks binary: many distinct byte values in its first 4096 bytes.
bool LooksBinary(const std::uint8_t* content, std::size_t size) noexcept {
  constexpr std::size_t kSample = 4096;
  constexpr int kManyValues = 128;
  std::array<bool, 256> seen{};
  int distinct = 0;
  for (std::size_t i = 0; i < std::min(size, kSample); ++i) {
    if (!seen[content[i]]) {
      seen[content[i]] = true;
      ++distinct;
    }
  }
  return distinct >= kManyValues;
}

// Buckets per level: four for every position the window can hold, so chains of
// unrelated keys stay short. A small content gets small tables: filling (and touching)
// the large ones for a file of a few kilobytes would cost more than encoding it.
constexpr int kLargeBucketBits = 14;
constexpr int kSmallBucketBits = 11;
constexpr std::size_t kSmallContent = 8192;  // below this, the small tables

// The ring holds the links of the last kRingSize positions; the window (4095 positions)
// fits, so a link read for a position inside the window was never overwritten.
constexpr std::size_t kRingSize = 4096;
constexpr std::size_t kRingMask = kRingSize - 1;
static_assert(kRingSize > static_cast<std::size_t>(kWindowSize));
static_assert(kMaxMatch > 16 && kMaxMatch <= 24, "an agreement spans three words");

// Lies below every window start (p - 4095 >= -4095), so a chain walk stops on it.
constexpr std::int32_t kNoPosition = std::numeric_limits<std::int32_t>::min();

// Words needed to cover an agreement of kMaxMatch bytes: three 64-bit loads.
constexpr std::size_t kWordSpan = 24;

inline std::uint64_t Load64(const std::uint8_t* p) noexcept {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The first bytes at content[q, size), zero-filled past the end.
inline std::uint64_t LoadPartial(const std::uint8_t* content, std::size_t size,
                                 std::size_t q) noexcept {
  std::uint64_t v = 0;
  if (q < size) std::memcpy(&v, content + q, std::min<std::size_t>(8, size - q));
  return v;
}

// The look-ahead of a search: its first three words (zero past the end of the content)
// and the hash product of the first.
struct Words {
  std::uint64_t w0, w1, w2;
  std::uint64_t product;
};

// Agreeing bytes of two words from the low end, given x = their exclusive or (8 when x
// is 0). A 32-bit target has no 64-bit bit scan, and GCC calls a library routine for
// one: there the word is scanned as two halves.
inline int AgreeingBytes(std::uint64_t x) noexcept {
  if constexpr (sizeof(std::size_t) < sizeof(std::uint64_t)) {
    const auto low = static_cast<std::uint32_t>(x);
    if (low != 0) return std::countr_zero(low) / 8;
    return 4 + std::countr_zero(static_cast<std::uint32_t>(x >> 32)) / 8;
  } else {
    return std::countr_zero(x) / 8;
  }
}

constexpr std::uint64_t LowBytes(int m) noexcept {
  return m >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * m)) - 1;
}

// Buckets of keys of at most 8 bytes. Bit i of the product of a word with an odd
// constant depends only on bits 0..i of the word, so the kBits bits just below bit 8m
// hash the first m bytes: one product serves every level, at insertion and search alike.
inline std::uint64_t HashProduct(std::uint64_t firstWord) noexcept {
  return firstWord * 0x9E3779B97F4A7C15ull;
}

template <int kBits>
inline std::uint32_t BucketOf(std::uint64_t product, int m) noexcept {
  constexpr std::uint32_t kMask = (std::uint32_t{1} << kBits) - 1;
  return static_cast<std::uint32_t>(product >> (8 * m - kBits)) & kMask;
}

inline Words LoadWords(const std::uint8_t* content, std::size_t size, std::size_t q) noexcept {
  Words w;
  if (q + kWordSpan <= size) {
    w = {Load64(content + q), Load64(content + q + 8), Load64(content + q + 16), 0};
  } else {
    w = {LoadPartial(content, size, q), LoadPartial(content, size, q + 8),
         LoadPartial(content, size, q + 16), 0};
  }
  w.product = HashProduct(w.w0);
  return w;
}

// One chain level: the newest position of every bucket, and for every position of the
// window the previous position of its bucket. Whole positions rather than distances: a
// link to a position that has left the window (or to kNoPosition) ends a walk by itself.
template <std::size_t kBuckets>
struct Level {
  std::array<std::int32_t, kBuckets> head;
  std::array<std::int32_t, kRingSize> previous;
};

template <std::size_t kBuckets>
inline std::int32_t Previous(const Level<kBuckets>& level, std::int32_t cur) noexcept {
  return level.previous[static_cast<std::uint32_t>(cur) & kRingMask];
}

// Forward links along a level's chains, written by the searches that walk a chain
// (never by indexing, which must stay cheap), so a later search of the same bucket can
// start from the oldest position in its window. Per bucket: a linked segment of its
// chain, from `first` (at or before the oldest position of the last searched window) to
// `last` (the newest position when it was linked); for every position of a segment, the
// distance to the next one. The ring slot of position x is written only for x, until
// x + kForwardSize is indexed; a segment is usable while that has not happened to its
// first position.
constexpr std::size_t kForwardSize = 8192;
constexpr std::size_t kForwardMask = kForwardSize - 1;
static_assert(kForwardSize <= 65536 && kForwardSize > static_cast<std::size_t>(kWindowSize));
template <std::size_t kBuckets>
struct ForwardSegments {
  struct Ends {
    std::int32_t first, last;
  };
  std::array<Ends, kBuckets> ends;
  std::array<std::uint16_t, kForwardSize> next;
};

template <typename Levels, int kBucketBits>
struct Searcher {
  static constexpr std::size_t kBuckets = std::size_t{1} << kBucketBits;
  static constexpr auto kLevelLengths = Levels::kLengths;
  static constexpr int kLevelCount = static_cast<int>(kLevelLengths.size());
  static_assert(kLevelLengths.front() == kMinMatch && kLevelLengths.back() <= 8,
                "keys of at most one word, the shortest the least match length");

  // A level followed by one a byte longer can prove that the greatest agreement is
  // exactly its key length (the next level finds nothing); only such levels keep forward
  // links. kForwardSlot maps a level to its forward segments, -1 for none.
  static constexpr bool ProvesExactLength(int level) noexcept {
    return level + 1 < kLevelCount && kLevelLengths[static_cast<std::size_t>(level) + 1] ==
                                          kLevelLengths[static_cast<std::size_t>(level)] + 1;
  }
  static constexpr std::array<int, kLevelLengths.size()> kForwardSlot = [] {
    std::array<int, kLevelLengths.size()> slots{};
    int count = 0;
    for (int level = 0; level < kLevelCount; ++level) {
      slots[static_cast<std::size_t>(level)] = ProvesExactLength(level) ? count++ : -1;
    }
    return slots;
  }();
  static constexpr std::size_t kForwardCount = static_cast<std::size_t>(
      std::count_if(kForwardSlot.begin(), kForwardSlot.end(), [](int slot) { return slot >= 0; }));

  const std::uint8_t* content;
  std::size_t size;
  std::size_t next = 0;  // positions below this are on the chains (or out of every window)
  std::array<Level<kBuckets>, kLevelLengths.size()> levels;
  std::array<ForwardSegments<kBuckets>, kForwardCount> forwards;

  Searcher(const std::uint8_t* c, std::size_t s) : content(c), size(s) {
    for (auto& level : levels) level.head.fill(kNoPosition);
    for (auto& forward : forwards) forward.ends.fill({kNoPosition, kNoPosition});
  }

  // Puts position q on level L's chain. kChecked: the key might run past the end (a key
  // that would is never needed: a candidate s on level m has s + m <= p + n <= size).
  template <int L, bool kChecked>
  void InsertAt(std::size_t q, std::uint64_t product) noexcept {
    constexpr int m = kLevelLengths[L];
    if (kChecked && q + m > size) return;
    auto& level = levels[L];
    const std::uint32_t h = BucketOf<kBucketBits>(product, m);
    level.previous[q & kRingMask] = level.head[h];
    level.head[h] = static_cast<std::int32_t>(q);
  }

  template <bool kChecked, std::size_t... L>
  void InsertAll(std::size_t q, std::uint64_t firstWord, std::index_sequence<L...>) noexcept {
    const std::uint64_t product = HashProduct(firstWord);
    (InsertAt<static_cast<int>(L), kChecked>(q, product), ...);
  }

  // Puts the positions of the window of p on the chains. Positions more than a window
  // before p are never candidates again and are skipped.
  // kWhole: the kWordSpan bytes from p - 1 lie inside the content, so the first word of
  // every position before p loads directly (the search at p can usually add just p - 1,
  // and this form stays small enough to inline).
  template <bool kWhole>
  void CatchUp(std::size_t p) noexcept {
    constexpr auto kAllLevels = std::make_index_sequence<kLevelLengths.size()>{};
    if constexpr (kWhole) {
      std::size_t q = next;
      if (q + static_cast<std::size_t>(kWindowSize) < p) q = p - kWindowSize;
      for (; q < p; ++q) InsertAll<false>(q, Load64(content + q), kAllLevels);
      next = std::max(next, p);
      return;
    }
    std::size_t q = next;
    if (p > static_cast<std::size_t>(kWindowSize) && q < p - kWindowSize) q = p - kWindowSize;
    // Up to here every first word lies wholly inside the content and loads directly.
    constexpr std::size_t kWord = sizeof(std::uint64_t);
    const std::size_t wholeEnd = std::min(p, size >= kWord ? size - kWord + 1 : 0);
    for (; q < wholeEnd; ++q) InsertAll<false>(q, Load64(content + q), kAllLevels);
    for (; q < p; ++q) InsertAll<true>(q, LoadPartial(content, size, q), kAllLevels);
    next = std::max(next, p);
  }

  // Agreement of candidate s (>= 0, < p) with the look-ahead at p, at most n bytes. The
  // candidate's bytes may run into the look-ahead; both are content bytes. kWhole: n is
  // kMaxMatch and the kWordSpan bytes from p lie inside the content, so `w` holds the
  // look-ahead and the candidate's words (s + kWordSpan <= p - 1 + kWordSpan) load
  // directly.
  template <bool kWhole>
  int Agreement(std::size_t s, std::size_t p, int n, const Words& w) const noexcept {
    const std::uint8_t* a = content + s;
    if constexpr (kWhole) {
      std::uint64_t x = Load64(a) ^ w.w0;
      if (x != 0) return AgreeingBytes(x);
      x = Load64(a + 8) ^ w.w1;
      if (x != 0) return 8 + AgreeingBytes(x);
      x = (Load64(a + 16) ^ w.w2) & LowBytes(kMaxMatch - 16);
      return x != 0 ? 16 + AgreeingBytes(x) : kMaxMatch;
    } else {
      const std::uint8_t* b = content + p;
      int k = 0;
      while (k < n && a[k] == b[k]) ++k;
      return k;
    }
  }

  // Agreement of a position before the content (s in [-18, -1]): spaces up to position
  // 0, then the content itself.
  int VirtualAgreement(std::int32_t s, std::size_t p, int n) const noexcept {
    int k = 0;
    while (k < n) {
      const std::int32_t at = s + k;
      const std::uint8_t byte = at < 0 ? kVirtualByte : content[at];
      if (byte != content[p + static_cast<std::size_t>(k)]) break;
      ++k;
    }
    return k;
  }

  static int HighestLevelWithin(int length) noexcept {
    int level = 0;
    while (level + 1 < kLevelCount &&
           kLevelLengths[static_cast<std::size_t>(level) + 1] <= length) {
      ++level;
    }
    return level;
  }

  std::uint32_t Bucket(int level, const Words& w) const noexcept {
    return BucketOf<kBucketBits>(w.product, kLevelLengths[static_cast<std::size_t>(level)]);
  }

  // The nearest candidate on the level's chain of p that agrees for at least the level's
  // key length; length 0 when the window holds none.
  template <bool kWhole, int L>
  Match ProbeLevel(std::size_t p, int n, const Words& w) const noexcept {
    constexpr int m = kLevelLengths[L];
    const auto& chains = levels[L];
    const std::int32_t lowest = static_cast<std::int32_t>(p) - kWindowSize;
    for (std::int32_t cur = chains.head[Bucket(L, w)]; cur >= lowest; cur = Previous(chains, cur)) {
      const int k = Agreement<kWhole>(static_cast<std::uint32_t>(cur), p, n, w);
      if (k >= m) return {cur, k};
    }
    return {};
  }

  // ProbeLevel for a level known only at run time (each level's key length is then a
  // constant).
  template <bool kWhole, int L = 0>
  Match Probe(int level, std::size_t p, int n, const Words& w) const noexcept {
    if constexpr (L + 1 < kLevelCount) {
      if (level != L) return Probe<kWhole, L + 1>(level, p, n, w);
    }
    return ProbeLevel<kWhole, L>(p, n, w);
  }

  // Walks the whole chain of p on a level that holds every candidate reaching the
  // greatest agreement: the nearest full-length candidate, or else the farthest one with
  // the greatest agreement ("equal replaces", nearest first).
  template <bool kWhole>
  Match WalkAll(int level, std::size_t p, int n, const Words& w) const noexcept {
    const auto& chains = levels[static_cast<std::size_t>(level)];
    const std::int32_t lowest = static_cast<std::int32_t>(p) - kWindowSize;
    Match best;
    for (std::int32_t cur = chains.head[Bucket(level, w)]; cur >= lowest;
         cur = Previous(chains, cur)) {
      const int k = Agreement<kWhole>(static_cast<std::uint32_t>(cur), p, n, w);
      if (k == n) return {cur, n};
      if (k >= best.length) best = {cur, k};
    }
    return best;
  }

  // WalkAll on level L when the greatest agreement is known to be exactly L's key length
  // (the next level, a byte longer, found nothing), with n = kMaxMatch: the farthest
  // candidate whose key agrees. The bucket's segment is scanned forward from the oldest
  // position of the window; the positions indexed after the segment are walked backward
  // and linked onto it.
  template <int L>
  Match OldestAgreeing(std::size_t p, const Words& w) noexcept {
    constexpr int m = kLevelLengths[L];
    constexpr std::uint64_t kKey = LowBytes(m);
    auto& forward = forwards[static_cast<std::size_t>(kForwardSlot[L])];
    const std::uint32_t h = Bucket(L, w);
    const std::int32_t lowest = static_cast<std::int32_t>(p) - kWindowSize;
    std::int32_t& first = forward.ends[h].first;
    std::int32_t& last = forward.ends[h].last;
    const auto agrees = [&](std::int32_t s) { return ((Load64(content + s) ^ w.w0) & kKey) == 0; };
    const auto step = [&](std::int32_t s) {
      return forward.next[static_cast<std::size_t>(s) & kForwardMask];
    };

    // The segment's part inside the window, oldest first.
    std::int32_t linkedEnd = kNoPosition;  // the newest linked position, if in the window
    if (first != kNoPosition &&
        static_cast<std::int64_t>(first) + static_cast<std::int64_t>(kForwardSize) >=
            static_cast<std::int64_t>(next)) {
      std::int32_t cur = first;
      while (cur < lowest && cur != last) cur += step(cur);
      if (cur >= lowest) {
        first = cur;
        for (;; cur += step(cur)) {
          if (agrees(cur)) return {cur, m};
          if (cur == last) break;
        }
        linkedEnd = last;
      }
    }

    // The positions after the segment (or the whole window's chain), newest first: the
    // oldest that agrees is the answer; each is linked to the one walked before it.
    const auto& chains = levels[L];
    const std::int32_t head = chains.head[h];
    Match best;
    std::int32_t newer = kNoPosition;
    std::int32_t cur = head;
    for (; cur >= lowest && cur != linkedEnd; cur = Previous(chains, cur)) {
      if (agrees(cur)) best = {cur, m};
      forward.next[static_cast<std::size_t>(cur) & kForwardMask] =
          static_cast<std::uint16_t>(newer == kNoPosition ? 0 : newer - cur);
      newer = cur;
    }
    if (linkedEnd == kNoPosition) {
      first = newer;  // the oldest position of the window on the chain
    } else if (newer != kNoPosition) {
      forward.next[static_cast<std::size_t>(linkedEnd) & kForwardMask] =
          static_cast<std::uint16_t>(newer - linkedEnd);
    }
    last = head;
    return best;
  }

  // OldestAgreeing for a level known only at run time; the level must prove exact
  // lengths.
  template <int L = 0>
  Match Oldest(int level, std::size_t p, const Words& w) noexcept {
    if constexpr (L + 1 < kLevelCount) {
      if (level != L) return Oldest<L + 1>(level, p, w);
    }
    if constexpr (ProvesExactLength(L)) {
      return OldestAgreeing<L>(p, w);
    } else {
      return {};  // never reached: the caller checks ProvesExactLength
    }
  }

  // WalkAll when no candidate agrees for 8 bytes or more (some level, whose key is at
  // most a word long, found none), with n = kMaxMatch: every agreement ends inside the
  // first word.
  Match WalkShort(int level, std::size_t p, const Words& w) const noexcept {
    const auto& chains = levels[static_cast<std::size_t>(level)];
    const std::int32_t lowest = static_cast<std::int32_t>(p) - kWindowSize;
    int bestLength = 0;
    std::int32_t bestSource = 0;
    for (std::int32_t cur = chains.head[Bucket(level, w)]; cur >= lowest;
         cur = Previous(chains, cur)) {
      const int k = AgreeingBytes(Load64(content + static_cast<std::uint32_t>(cur)) ^ w.w0);
      if (k >= bestLength) {
        bestLength = k;
        bestSource = cur;
      }
    }
    return {bestSource, bestLength};
  }

  // The answer among the real candidates: the nearest full match, else the farthest with
  // the greatest agreement of at least 3, else none.
  //
  // A probe's answer, if any, reaches the probed level, so the greatest agreement K is
  // at least its length; a probe without answer shows K is below that level's length
  // (a candidate reaching a longer key also reaches every shorter one). A probe that
  // answers with a full match has the nearest one: every full match is on every chain.
  // Once the highest level within K is known, its chain holds every candidate with K.
  template <bool kWhole>
  Match FindReal(std::size_t p, int n, const Words& w) noexcept {
    // The nearest candidate first: in a run it is a full match and needs no index.
    if (Levels::kTryNearestFirst && p >= 1 && Agreement<kWhole>(p - 1, p, n, w) == n) {
      return {static_cast<std::int32_t>(p - 1), n};
    }
    CatchUp<kWhole>(p);

    Match found = Probe<kWhole>(0, p, n, w);
    if (found.length == 0 || found.length == n) return found;
    int top = kLevelCount - 1;
    while (kLevelLengths[static_cast<std::size_t>(top)] > n) --top;
    int known = HighestLevelWithin(found.length);  // highest level known to be within K
    int failed = top + 1;                          // lowest level known to be above K
    if (known < top) {
      // Repetitive content often has a full match: try the longest level next (the
      // longest whose key fits in the look-ahead).
      found = Probe<kWhole>(top, p, n, w);
      if (found.length == n) return found;
      if (found.length != 0) {
        known = top;
      } else {
        failed = top;
      }
    }
    while (known + 1 < failed) {
      found = Probe<kWhole>(known + 1, p, n, w);
      if (found.length == 0) {
        failed = known + 1;
        break;
      }
      if (found.length == n) return found;
      known = HighestLevelWithin(found.length);
    }
    if constexpr (kWhole) {
      // K is at least the length of `known` and below that of `failed`.
      // Every key is at most a word long, so when any level failed, K is below 8.
      if (failed == known + 1 && ProvesExactLength(known)) return Oldest(known, p, w);
      if (failed < kLevelCount) return WalkShort(known, p, w);
    }
    return WalkAll<kWhole>(known, p, n, w);
  }

  [[gnu::always_inline]] Match Find(std::size_t p, int n) noexcept {
    const Words w = LoadWords(content, size, p);
    Match best = n == kMaxMatch && p + kWordSpan <= size ? FindReal<true>(p, n, w)
                                                         : FindReal<false>(p, n, w);
    if (best.length == n || p >= static_cast<std::size_t>(kWindowSize) ||
        content[p] != kVirtualByte) {
      return best;
    }
    // The spaces before the content come after every real candidate in the search order
    // (they are farther), nearest first.
    const std::int32_t windowStart =
        std::max(static_cast<std::int32_t>(p) - kWindowSize, -kMaxMatch);
    int bestLength = std::max(kMinMatch, best.length);
    for (std::int32_t s = -1; s >= windowStart; --s) {
      const int k = VirtualAgreement(s, p, n);
      if (k >= bestLength) {
        bestLength = k;
        best = {s, k};
        if (k == n) break;
      }
    }
    return best;
  }
};

// The search shape for a content: its level set and its bucket count. Calls `use` with a
// null pointer of the matching Searcher type.
template <typename Use>
decltype(auto) WithSearcherFor(const std::uint8_t* content, std::size_t size, Use&& use,
                               bool smallTables = false) {
  const bool small = smallTables || size < kSmallContent;
  if (LooksBinary(content, size)) {
    return small ? use(static_cast<Searcher<BinaryLevels, kSmallBucketBits>*>(nullptr))
                 : use(static_cast<Searcher<BinaryLevels, kLargeBucketBits>*>(nullptr));
  }
  return small ? use(static_cast<Searcher<TextLevels, kSmallBucketBits>*>(nullptr))
               : use(static_cast<Searcher<TextLevels, kLargeBucketBits>*>(nullptr));
}

// One searcher of whichever shape WithSearcherFor chose, made with MakeSearcher.
using AnySearcher = std::variant<std::unique_ptr<Searcher<TextLevels, kSmallBucketBits>>,
                                 std::unique_ptr<Searcher<TextLevels, kLargeBucketBits>>,
                                 std::unique_ptr<Searcher<BinaryLevels, kSmallBucketBits>>,
                                 std::unique_ptr<Searcher<BinaryLevels, kLargeBucketBits>>>;

AnySearcher MakeSearcher(const std::uint8_t* content, std::size_t size, bool smallTables) {
  return WithSearcherFor(
      content, size,
      [&](auto* kind) -> AnySearcher {
        return std::make_unique<std::remove_pointer_t<decltype(kind)>>(content, size);
      },
      smallTables);
}

}  // namespace

struct MatchFinder::Index {
  AnySearcher searcher;
};

MatchFinder::MatchFinder(const std::uint8_t* content, std::size_t size)
    : index_(std::make_unique<Index>()) {
  index_->searcher = MakeSearcher(content, size, false);
}

MatchFinder::~MatchFinder() = default;

Match MatchFinder::FindMatch(std::size_t p, int n) noexcept {
  return std::visit([&](auto& searcher) { return searcher->Find(p, n); }, index_->searcher);
}

namespace {

// The item at p (< size): a match written as its two block bytes, else the literal byte.
// Returns the content length the item stands for; `literal` tells which it is. Every
// parse of the content, whole or in pieces, decides its items here.
template <typename Finder>
[[gnu::always_inline]] inline std::size_t ItemAt(Finder& finder, const std::uint8_t* content,
                                                 std::size_t size, std::size_t p,
                                                 std::uint8_t*& out, bool& literal) noexcept {
  const std::size_t remaining = size - p;
  if (remaining >= static_cast<std::size_t>(kMinMatch)) {
    const int n = static_cast<int>(std::min<std::size_t>(kMaxMatch, remaining));
    const Match match = finder.Find(p, n);
    if (match.length != 0) {
      const auto distance = static_cast<std::uint32_t>(static_cast<std::int64_t>(p) - match.source);
      *out++ = static_cast<std::uint8_t>(distance & 0xFF);
      *out++ = static_cast<std::uint8_t>(((distance >> 8) << 4) |
                                         static_cast<std::uint32_t>(match.length - kMinMatch));
      literal = false;
      return static_cast<std::size_t>(match.length);
    }
  }
  *out++ = content[p];
  literal = true;
  return 1;
}

template <typename Finder>
std::vector<std::uint8_t> Encode(const std::uint8_t* content, std::size_t size,
                                 FunctionRef<void(std::int32_t)> onGroup) {
  constexpr std::size_t kGroupItems = 8;
  // A flag byte and eight matches.
  constexpr std::size_t kLongestGroup = 1 + 2 * kGroupItems;
  // All literals is the longest block: one flag byte per eight items.
  BlockBuffer block(size + (size + kGroupItems - 1) / kGroupItems + kChecksumSize);
  std::uint8_t* const start = block.Room(0, kLongestGroup);
  std::uint8_t* out = start;
  std::uint8_t* roomEnd = start + block.Length();
  const auto finder = std::make_unique<Finder>(content, size);

  std::size_t p = 0;
  while (p < size) {
    if (static_cast<std::size_t>(roomEnd - out) < kLongestGroup) {
      block.Room(static_cast<std::size_t>(out - start), kLongestGroup);
      roomEnd = start + block.Length();
    }
    std::uint8_t* flagByte = out++;
    std::uint8_t flags = 0;
    for (std::size_t item = 0; item < kGroupItems && p < size; ++item) {
      bool literal = false;
      p += ItemAt(*finder, content, size, p, out, literal);
      if (literal) flags = static_cast<std::uint8_t>(flags | (1u << item));
    }
    *flagByte = flags;
    onGroup(static_cast<std::int32_t>(p));
  }
  const auto used = static_cast<std::size_t>(out - start);
  WriteLe32(block.Room(used, kChecksumSize) + used, ByteSum(content, size));
  return block.Take(used + kChecksumSize);
}

}  // namespace

std::vector<std::uint8_t> CompressEntry(const std::uint8_t* content, std::size_t size,
                                        FunctionRef<void(std::int32_t)> onGroup) {
  return WithSearcherFor(content, size, [&](auto* kind) {
    return Encode<std::remove_pointer_t<decltype(kind)>>(content, size, onGroup);
  });
}

struct RangeParser::Impl {
  AnySearcher searcher;
  const std::uint8_t* content;
  std::size_t size;
};

RangeParser::RangeParser(const std::uint8_t* content, std::size_t size, Tables tables)
    : impl_(std::make_unique<Impl>()) {
  impl_->searcher = MakeSearcher(content, size, tables == Tables::kSmall);
  impl_->content = content;
  impl_->size = size;
}

RangeParser::~RangeParser() = default;

std::size_t RangeParser::Parse(std::size_t begin, std::size_t stop, ItemStream& out,
                               const std::atomic<bool>* abandon) {
  const std::uint8_t* content = impl_->content;
  const std::size_t size = impl_->size;
  stop = std::min(stop, size);
  if (begin >= stop) return begin;
  // Every item starts before `stop` and needs at most as many bytes as it stands for,
  // so the stretch plus one longest match bounds the bytes, the stretch the items. That
  // room is reserved; the lengths grow in steps just ahead of the parse, so only the pages
  // written to are touched (a text's items take a quarter of the bound).
  constexpr std::size_t kStepItems = 4096;
  const std::size_t stretch = stop - begin;
  out.bytes.reserve(out.bytes.size() + stretch + kMaxMatch);
  out.literalBits.reserve((out.count + stretch + 7) / 8);
  std::size_t used = out.bytes.size();
  std::size_t count = out.count;
  std::size_t at = begin;
  std::visit(
      [&](auto& searcher) {
        while (at < stop) {
          // The abandon flag is read once per step.
          if (abandon != nullptr && abandon->load(std::memory_order_relaxed)) break;
          out.bytes.resize(std::min(out.bytes.capacity(), used + 2 * kStepItems));
          out.literalBits.resize(
              std::min(out.literalBits.capacity(), (count + kStepItems + 7) / 8));
          std::uint8_t* const start = out.bytes.data();
          std::uint8_t* bytes = start + used;
          std::uint8_t* const bits = out.literalBits.data();
          for (std::size_t i = 0; i < kStepItems && at < stop; ++i, ++count) {
            bool literal = false;
            at += ItemAt(*searcher, content, size, at, bytes, literal);
            const auto bit = static_cast<std::uint8_t>(1u << (count & 7));
            if (literal) {
              bits[count >> 3] = static_cast<std::uint8_t>(bits[count >> 3] | bit);
            } else {
              bits[count >> 3] = static_cast<std::uint8_t>(bits[count >> 3] & ~bit);
            }
          }
          used = static_cast<std::size_t>(bytes - start);
        }
      },
      impl_->searcher);
  out.bytes.resize(used);
  out.literalBits.resize((count + 7) / 8);
  out.count = count;
  return at;
}

RangeParser::Item RangeParser::ParseOne(std::size_t p) {
  return std::visit(
      [&](auto& searcher) {
        Item item{};
        std::uint8_t* out = item.bytes;
        item.length = ItemAt(*searcher, impl_->content, impl_->size, p, out, item.literal);
        return item;
      },
      impl_->searcher);
}

}  // namespace pbo
