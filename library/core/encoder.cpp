#include "encoder.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

#include "bytes.hpp"
#include "checksum.hpp"
#include "decoder.hpp"

// The match finder keeps, for a few key lengths m ("levels"), hash chains over the
// positions of the window: a head table per level and a ring of 4096 back links, so its
// memory does not depend on the content's size. A candidate s whose agreement k(s) with
// the look-ahead is at least m has the same m-byte key as the current position, so it is
// on the level-m chain of that key (with whatever else shares the hash bucket).
//
// The rule to reproduce: the nearest candidate with k == n, else the farthest with the
// greatest k >= 3 (call it K). The search:
//  - the nearest candidate (p - 1) is tried alone first: in a run it is a full match,
//    and the chains are then not needed at all (positions more than a window back are
//    never put on them);
//  - a probe of a level walks its chain nearest first up to the first candidate with
//    k >= m. Its k is a lower bound of K; no such candidate means K < m. A probe that
//    meets a full match has the nearest one, since every full match is on every chain;
//  - probes of the shortest level, then the longest, then upwards from the highest
//    level within the lower bound, fix the highest level whose length is within K;
//  - that level's chain holds every candidate with K: walking all of it nearest first
//    with "equal replaces" gives the farthest one.
// The spaces before the content (negative positions) are farther than every real
// candidate; they are checked afterwards, continuing the rule's scan order.
//
// The level lengths trade the work of indexing every position on every level against
// the length of the chains walked; these were chosen by measurement on text, binary,
// random and two-letter data.

static_assert(std::endian::native == std::endian::little,
              "word-wise comparison counts agreeing bytes from the low end");

namespace pbo {
namespace {

// Key lengths of the chain levels, shortest first. The shortest is the least usable
// match length, so every candidate worth having is on some chain. The longest need not
// be the greatest match length: a full-length candidate is on every chain.
constexpr std::array<int, 3> kLevelLengths = {3, 4, 8};
constexpr int kLevelCount = static_cast<int>(kLevelLengths.size());
static_assert(kLevelLengths.front() == kMinMatch && kLevelLengths.back() <= kMaxMatch);

constexpr int kHashBits = 11;
constexpr std::size_t kBuckets = std::size_t{1} << kHashBits;
// The ring holds the links of the last kRingSize positions; the window (4095 positions)
// fits, so a link read for a position inside the window was never overwritten.
constexpr std::size_t kRingSize = 4096;
constexpr std::size_t kRingMask = kRingSize - 1;
static_assert(kRingSize > static_cast<std::size_t>(kWindowSize));

// Lies below every window start (p - 4095 >= -4095), so a chain walk stops on it.
constexpr std::int32_t kNoPosition = std::numeric_limits<std::int32_t>::min();

// Words needed to cover a key or an agreement of kMaxMatch bytes: three 64-bit loads.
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

struct Words {
  std::uint64_t w0, w1, w2;
};

inline Words LoadWords(const std::uint8_t* content, std::size_t size, std::size_t q) noexcept {
  if (q + kWordSpan <= size) {
    return {Load64(content + q), Load64(content + q + 8), Load64(content + q + 16)};
  }
  return {LoadPartial(content, size, q), LoadPartial(content, size, q + 8),
          LoadPartial(content, size, q + 16)};
}

constexpr std::uint64_t LowBytes(int m) noexcept {
  return m >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * m)) - 1;
}

// Hash of the first m bytes of a position (m <= 24). With m a constant the unused words
// fold away; the same function serves insertion and search, so both agree.
inline std::uint32_t HashKey(int m, const Words& w) noexcept {
  constexpr std::uint64_t kMul0 = 0x9E3779B97F4A7C15ull;
  constexpr std::uint64_t kMul1 = 0xC2B2AE3D27D4EB4Full;
  constexpr std::uint64_t kMul2 = 0x165667B19E3779F9ull;
  std::uint64_t x = (w.w0 & LowBytes(m)) * kMul0;
  if (m > 8) x ^= (w.w1 & LowBytes(m - 8)) * kMul1;
  if (m > 16) x ^= (w.w2 & LowBytes(m - 16)) * kMul2;
  return static_cast<std::uint32_t>(x >> (64 - kHashBits));
}

// One chain level: the newest position of every bucket, and for every position of the
// window the distance back to the previous position of its bucket (0 when that one lies
// more than a window back: it can never be a candidate again).
struct Level {
  std::array<std::int32_t, kBuckets> head;
  std::array<std::uint16_t, kRingSize> back;
};

// The position before `cur` on its chain, or kNoPosition.
inline std::int32_t Previous(const Level& level, std::int32_t cur) noexcept {
  const std::uint16_t back = level.back[static_cast<std::size_t>(cur) & kRingMask];
  return back == 0 ? kNoPosition : cur - back;
}

}  // namespace

struct MatchFinder::Index {
  const std::uint8_t* content;
  std::size_t size;
  std::size_t next = 0;  // positions below this are on the chains (or out of every window)
  std::array<Level, kLevelCount> levels;

  Index(const std::uint8_t* c, std::size_t s) : content(c), size(s) {
    for (Level& level : levels) level.head.fill(kNoPosition);
  }

  // Puts position q on level L's chain. kChecked: the key might run past the end (a key
  // that would is never needed: a candidate s on level m has s + m <= p + n <= size).
  template <int L, bool kChecked>
  void InsertAt(std::size_t q, const Words& w) noexcept {
    constexpr int m = kLevelLengths[L];
    if (kChecked && q + m > size) return;
    Level& level = levels[L];
    const std::uint32_t h = HashKey(m, w);
    const std::int64_t distance = static_cast<std::int64_t>(q) - level.head[h];
    level.back[q & kRingMask] = static_cast<std::uint16_t>(distance <= kWindowSize ? distance : 0);
    level.head[h] = static_cast<std::int32_t>(q);
  }

  template <bool kChecked, std::size_t... L>
  void InsertAll(std::size_t q, const Words& w, std::index_sequence<L...>) noexcept {
    (InsertAt<static_cast<int>(L), kChecked>(q, w), ...);
  }

  // Puts the positions of the window of p on the chains. Positions more than a window
  // before p are never candidates again and are skipped.
  void CatchUp(std::size_t p) noexcept {
    constexpr auto kAllLevels = std::make_index_sequence<kLevelCount>{};
    std::size_t q = next;
    if (p > static_cast<std::size_t>(kWindowSize) && q < p - kWindowSize) q = p - kWindowSize;
    // Up to here every key lies wholly inside the content and the words load directly.
    const std::size_t wholeEnd = std::min(p, size >= kWordSpan ? size - kWordSpan + 1 : 0);
    for (; q < wholeEnd; ++q) {
      const std::uint8_t* at = content + q;
      InsertAll<false>(q, Words{Load64(at), Load64(at + 8), Load64(at + 16)}, kAllLevels);
    }
    for (; q < p; ++q) InsertAll<true>(q, LoadWords(content, size, q), kAllLevels);
    next = std::max(next, p);
  }

  // Agreement of candidate s (>= 0, < p) with the look-ahead at p, at most n bytes. The
  // candidate's bytes may run into the look-ahead; both are content bytes.
  int Agreement(std::size_t s, std::size_t p, int n) const noexcept {
    const std::uint8_t* a = content + s;
    const std::uint8_t* b = content + p;
    if (p + kWordSpan <= size) {
      for (int i = 0; i < n; i += 8) {
        const std::uint64_t diff = Load64(a + i) ^ Load64(b + i);
        if (diff != 0) return std::min(n, i + std::countr_zero(diff) / 8);
      }
      return n;
    }
    int k = 0;
    while (k < n && a[k] == b[k]) ++k;
    return k;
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

  std::int32_t Head(int level, const Words& w) const noexcept {
    const auto l = static_cast<std::size_t>(level);
    return levels[l].head[HashKey(kLevelLengths[l], w)];
  }

  // The nearest candidate on the level's chain of p that agrees for at least the level's
  // key length; length 0 when the window holds none.
  Match Probe(int level, std::size_t p, int n, const Words& w) const noexcept {
    const int m = kLevelLengths[static_cast<std::size_t>(level)];
    const Level& chains = levels[static_cast<std::size_t>(level)];
    const std::int64_t lowest = static_cast<std::int64_t>(p) - kWindowSize;
    for (std::int32_t cur = Head(level, w); cur >= lowest; cur = Previous(chains, cur)) {
      const int k = Agreement(static_cast<std::size_t>(cur), p, n);
      if (k >= m) return {cur, k};
    }
    return {};
  }

  // Walks the whole chain of p on a level that holds every candidate reaching the
  // greatest agreement: the nearest full-length candidate, or else the farthest one with
  // the greatest agreement ("equal replaces", nearest first).
  Match WalkAll(int level, std::size_t p, int n, const Words& w) const noexcept {
    const Level& chains = levels[static_cast<std::size_t>(level)];
    const std::int64_t lowest = static_cast<std::int64_t>(p) - kWindowSize;
    Match best;
    for (std::int32_t cur = Head(level, w); cur >= lowest; cur = Previous(chains, cur)) {
      const int k = Agreement(static_cast<std::size_t>(cur), p, n);
      if (k == n) return {cur, n};
      if (k >= best.length) best = {cur, k};
    }
    return best;
  }

  // The answer among the real candidates: the nearest full match, else the farthest with
  // the greatest agreement of at least 3, else none.
  //
  // A probe's answer, if any, reaches the probed level, so the greatest agreement K is
  // at least its length; a probe without answer shows K is below that level's length
  // (a candidate reaching a longer key also reaches every shorter one). A probe that
  // answers with a full match has the nearest one: every full match is on every chain.
  // Once the highest level within K is known, its chain holds every candidate with K.
  Match FindReal(std::size_t p, int n) noexcept {
    // The nearest candidate first: in a run it is a full match and needs no index.
    if (p >= 1 && Agreement(p - 1, p, n) == n) return {static_cast<std::int32_t>(p - 1), n};
    CatchUp(p);
    const Words w = LoadWords(content, size, p);

    Match found = Probe(0, p, n, w);
    if (found.length == 0 || found.length == n) return found;
    int top = kLevelCount - 1;
    while (kLevelLengths[static_cast<std::size_t>(top)] > n) --top;
    int known = HighestLevelWithin(found.length);  // highest level known to be within K
    int failed = top + 1;                          // lowest level known to be above K
    if (known < top) {
      // Repetitive content often has a full match: try the longest level next (the
      // longest whose key fits in the look-ahead).
      found = Probe(top, p, n, w);
      if (found.length == n) return found;
      if (found.length != 0) {
        known = top;
      } else {
        failed = top;
      }
    }
    while (known + 1 < failed) {
      found = Probe(known + 1, p, n, w);
      if (found.length == 0) break;
      if (found.length == n) return found;
      known = HighestLevelWithin(found.length);
    }
    return WalkAll(known, p, n, w);
  }

  Match Find(std::size_t p, int n) noexcept {
    Match best = FindReal(p, n);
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

MatchFinder::MatchFinder(const std::uint8_t* content, std::size_t size)
    : index_(std::make_unique<Index>(content, size)) {}

MatchFinder::~MatchFinder() = default;

Match MatchFinder::FindMatch(std::size_t p, int n) noexcept {
  return index_->Find(p, n);
}

std::vector<std::uint8_t> CompressEntry(const std::uint8_t* content, std::size_t size,
                                        FunctionRef<void(std::int32_t)> onGroup) {
  constexpr std::size_t kGroupItems = 8;
  // All literals is the longest block: one flag byte per eight items.
  std::vector<std::uint8_t> block(size + (size + kGroupItems - 1) / kGroupItems + kChecksumSize);
  std::uint8_t* out = block.data();
  MatchFinder finder(content, size);

  std::size_t p = 0;
  while (p < size) {
    std::uint8_t* flagByte = out++;
    std::uint8_t flags = 0;
    for (std::size_t item = 0; item < kGroupItems && p < size; ++item) {
      const std::size_t remaining = size - p;
      if (remaining >= static_cast<std::size_t>(kMinMatch)) {
        const int n = static_cast<int>(std::min<std::size_t>(kMaxMatch, remaining));
        const Match match = finder.FindMatch(p, n);
        if (match.length != 0) {
          const auto distance =
              static_cast<std::uint32_t>(static_cast<std::int64_t>(p) - match.source);
          *out++ = static_cast<std::uint8_t>(distance & 0xFF);
          *out++ = static_cast<std::uint8_t>(((distance >> 8) << 4) |
                                             static_cast<std::uint32_t>(match.length - kMinMatch));
          p += static_cast<std::size_t>(match.length);
          continue;
        }
      }
      *out++ = content[p++];
      flags = static_cast<std::uint8_t>(flags | (1u << item));
    }
    *flagByte = flags;
    onGroup(static_cast<std::int32_t>(p));
  }
  WriteLe32(out, ByteSum(content, size));
  out += kChecksumSize;
  block.resize(static_cast<std::size_t>(out - block.data()));
  return block;
}

}  // namespace pbo
