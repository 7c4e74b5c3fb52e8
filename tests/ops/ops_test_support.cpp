#include "ops_test_support.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "core/bytes.hpp"
#include "core/checksum.hpp"
#include "dll/reporting.hpp"
#include "ops/operations.hpp"

namespace pbo::test {

namespace fs = std::filesystem;

void WriteFile(const std::string& path, const Bytes& content) {
  fs::create_directories(fs::path(path).parent_path());
  if (!testdata::WriteFileBytes(path, content)) throw std::runtime_error("cannot write " + path);
}

// Throws when the file can't be read, so a missing file ends the test instead of passing for an
// empty one.
Bytes ReadFile(const std::string& path) {
  auto content = testdata::ReadFileBytes(path);
  if (!content) throw std::runtime_error("cannot read " + path);
  // The content sits inside the returned wrapper, so without the move the whole vector would be
  // copied.
  return std::move(*content);
}

// Looks at the path itself without following a link, so a link whose target is gone still counts
// as existing.
bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

void MakeFolder(const std::string& path) {
  fs::create_directories(path);
}

void SetMtime(const std::string& path, std::int64_t unixSeconds) {
  struct timespec times[2] = {};
  // Leaves the access time as it is; only the second element, the modification time, is set, in
  // whole seconds.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(unixSeconds);
  // For a link this sets the link's own time, whereas Mtime follows the link and reads its
  // target's.
  if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
    throw std::runtime_error("cannot set the time of " + path);
  }
}

std::int64_t Mtime(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) throw std::runtime_error("cannot stat " + path);
  return info.st_mtim.tv_sec;
}

// Empty folders leave no trace here; ListTree shows them. A link to a regular file is included
// with its target's content and time, as the file check follows links.
TreeSnapshot Snapshot(const std::string& folder) {
  TreeSnapshot tree;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    if (!item.is_regular_file()) continue;
    const std::string path = item.path().string();
    tree[fs::relative(item.path(), folder).string()] = {ReadFile(path), Mtime(path)};
  }
  return tree;
}

std::vector<std::string> ListTree(const std::string& folder) {
  std::vector<std::string> paths;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    std::string relative = fs::relative(item.path(), folder).string();
    // A link to a folder is listed without the slash, which tells it apart from a real folder.
    if (item.is_directory() && !item.is_symlink()) relative += '/';
    paths.push_back(relative);
  }
  // Directory iteration has no defined order, so the paths are sorted to compare equal from run to
  // run.
  std::sort(paths.begin(), paths.end());
  return paths;
}

void RecordingReporter::SetProgressRange(std::int32_t low, std::int32_t high) {
  events_.push_back({Event::kRange, low, high, {}});
}
void RecordingReporter::SetProgressPos(std::int32_t position) {
  events_.push_back({Event::kPos, position, 0, {}});
}
void RecordingReporter::SetLabelText(const std::string& text) {
  events_.push_back({Event::kLabel, 0, 0, text});
}
bool RecordingReporter::PumpMessages() {
  // Recorded before the callback runs, so a callback that looks at the events already finds its
  // own pump there.
  events_.push_back({Event::kPump, 0, 0, {}});
  if (!onPump) return false;
  onPump();
  return true;
}
void RecordingReporter::ShowError(const std::string& text) {
  events_.push_back({Event::kError, 0, 0, text});
}

std::vector<std::string> RecordingReporter::Labels() const {
  std::vector<std::string> labels;
  for (const Event& e : events_) {
    if (e.kind == Event::kLabel) labels.push_back(e.text);
  }
  return labels;
}

std::vector<std::int32_t> RecordingReporter::Positions() const {
  std::vector<std::int32_t> positions;
  for (const Event& e : events_) {
    if (e.kind == Event::kPos) positions.push_back(e.a);
  }
  return positions;
}

std::vector<std::string> RecordingReporter::Errors() const {
  std::vector<std::string> errors;
  for (const Event& e : events_) {
    if (e.kind == Event::kError) errors.push_back(e.text);
  }
  return errors;
}

// Replays the events, keeping the latest position and label, and takes both at each pump. Position
// 5, label "a", pump, position 7, pump gives (5, "a") and (7, "a"). Changes overwritten before a
// pump don't appear, and a pump before any report gives 0 and an empty text.
std::vector<std::pair<std::int32_t, std::string>> RecordingReporter::Steps() const {
  std::vector<std::pair<std::int32_t, std::string>> steps;
  std::int32_t position = 0;
  std::string label;
  for (const Event& e : events_) {
    if (e.kind == Event::kPos) position = e.a;
    if (e.kind == Event::kLabel) label = e.text;
    if (e.kind == Event::kPump) steps.emplace_back(position, label);
  }
  return steps;
}

namespace {

bool EndsWith(const std::string& text, const std::string& tail) {
  // The size check must come first: the subtraction is unsigned and would wrap for a tail longer
  // than the text. An empty tail matches any text.
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

IoResult Injected() {
  return IoResult::Failed("injected failure");
}

}  // namespace

// Passes writes through until the file system's capacity is used up.
class CountingOutputFile final : public OutputFile {
 public:
  // Holds a reference to the file system for its count and settings, so that file system must
  // outlive the file.
  CountingOutputFile(FaultyFileSystem& owner, std::unique_ptr<OutputFile> inner)
      : owner_(owner), inner_(std::move(inner)) {}
  IoResult Append(const std::uint8_t* data, std::size_t size) override {
    if (!Room(size)) return IoResult::Failed("No space left on device");
    return inner_->Append(data, size);
  }
  IoResult WriteAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size) override {
    return inner_->WriteAt(offset, data, size);
  }
  IoResult ReadAt(std::uint64_t offset, std::uint8_t* data, std::size_t size) override {
    return inner_->ReadAt(offset, data, size);
  }
  IoResult Close() override {
    // The real file is closed even when a failure is injected, so no handle stays open; the
    // injected failure then replaces the real result.
    const IoResult closed = inner_->Close();
    if (owner_.failClose) return Injected();
    return closed;
  }

 private:
  // The count lives in the file system, so files written one after another use up the same
  // capacity. A refused append takes nothing from it: with capacity 10 and 8 written, 3 bytes are
  // refused but 2 still fit.
  bool Room(std::size_t size) {
    if (!owner_.writeCapacity) return true;
    if (owner_.written_ + size > *owner_.writeCapacity) return false;
    owner_.written_ += size;
    return true;
  }
  FaultyFileSystem& owner_;
  std::unique_ptr<OutputFile> inner_;
};

namespace {

// The observer lives until the result is reported. The operation runs first, as its status is an
// argument of ReportResult, so a failure is reported after the progress events.
template <typename Operation>
bool RunReported(Operation operation, FileSystem& fs, dll::Reporter& reporter,
                 const std::string& source, const std::string& destination) {
  dll::ReportingObserver observer(reporter);
  return dll::ReportResult(reporter, operation(fs, source, destination, observer));
}

}  // namespace

bool ReportedUnpackArchive(FileSystem& fs, dll::Reporter& reporter, const std::string& source,
                           const std::string& destination) {
  // The cast names one exact signature, because the template can't deduce its parameter from the
  // name of an overloaded function.
  return RunReported(static_cast<Status (*)(FileSystem&, const std::string&, const std::string&,
                                            OperationObserver&)>(&UnpackArchive),
                     fs, reporter, source, destination);
}

bool ReportedPackStored(FileSystem& fs, dll::Reporter& reporter, const std::string& source,
                        const std::string& destination) {
  return RunReported(&PackStored, fs, reporter, source, destination);
}

bool ReportedPackCompressed(FileSystem& fs, dll::Reporter& reporter, const std::string& source,
                            const std::string& destination) {
  return RunReported(&PackCompressed, fs, reporter, source, destination);
}

bool FaultyFileSystem::Matches(const std::vector<std::string>& tails, const std::string& path) {
  for (const std::string& tail : tails) {
    if (EndsWith(path, tail)) return true;
  }
  return false;
}

IoResult FaultyFileSystem::ReadWholeFile(const std::string& path,
                                         std::vector<std::uint8_t>& content) {
  // The hook runs before the disk is touched, so it can also change the file and return nothing to
  // let the read go on.
  if (beforeRead) {
    if (auto failure = beforeRead(path)) return IoResult::Failed(*failure);
  }
  return posix_.ReadWholeFile(path, content);
}

IoResult FaultyFileSystem::WriteWholeFile(const std::string& path, const std::uint8_t* data,
                                          std::size_t size) {
  // Noted before the refusal check, here and in the other changing calls, so the list holds
  // attempts that failed as well.
  changed.push_back(path);
  if (Matches(refuseCreate, path)) return Injected();
  return posix_.WriteWholeFile(path, data, size);
}

IoResult FaultyFileSystem::CreateNewOutputFile(const std::string& path,
                                               std::unique_ptr<OutputFile>& file) {
  changed.push_back(path);
  if (Matches(refuseCreate, path)) return Injected();
  std::unique_ptr<OutputFile> inner;
  const IoResult created = posix_.CreateNewOutputFile(path, inner);
  // Wrapped only on success; after a failure the caller's pointer is left as it was.
  if (created) file = std::make_unique<CountingOutputFile>(*this, std::move(inner));
  return created;
}

IoResult FaultyFileSystem::LockFile(const std::string& path, std::unique_ptr<FileLock>& lock,
                                    bool& heldElsewhere) {
  if (lockHeldElsewhere) {
    // No real lock is taken; the flag is what separates a lock held elsewhere from other failures.
    heldElsewhere = true;
    return IoResult::Failed("held by another program");
  }
  return posix_.LockFile(path, lock, heldElsewhere);
}

IoResult FaultyFileSystem::MakeFolders(const std::string& path) {
  changed.push_back(path);
  if (Matches(refuseCreate, path)) return Injected();
  return posix_.MakeFolders(path);
}

IoResult FaultyFileSystem::RemoveFile(const std::string& path) {
  changed.push_back(path);
  return posix_.RemoveFile(path);
}

IoResult FaultyFileSystem::RemoveEmptyFolder(const std::string& path) {
  changed.push_back(path);
  return posix_.RemoveEmptyFolder(path);
}

IoResult FaultyFileSystem::RemoveLink(const std::string& path) {
  changed.push_back(path);
  return posix_.RemoveLink(path);
}

IoResult FaultyFileSystem::RenameFile(const std::string& from, const std::string& to) {
  changed.push_back(from);
  changed.push_back(to);
  ++renames_;
  // Refused renames are counted too, as the number goes up before this check. With
  // failRenameNumber 2 the first rename goes through, the second fails and the third goes through;
  // left unset, it equals no number.
  if (Matches(refuseRenameFrom, from) || failRenameNumber == renames_) return Injected();
  return posix_.RenameFile(from, to);
}

IoResult FaultyFileSystem::SetLastWriteTime(const std::string& path, FileTime time) {
  changed.push_back(path);
  return posix_.SetLastWriteTime(path, time);
}

ScopedTimeZone::ScopedTimeZone(const char* zone) {
  // The text is copied because the setenv below may invalidate the pointer from getenv. An unset
  // TZ leaves previous_ empty, and the destructor then unsets it again rather than setting an
  // empty value.
  if (const char* old = std::getenv("TZ")) previous_ = old;
  ::setenv("TZ", zone, 1);
  ::tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
  if (previous_) {
    ::setenv("TZ", previous_->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

ArchiveBuilder& ArchiveBuilder::Stored(const std::string& name, const Bytes& content,
                                       std::int32_t timeStamp) {
  PboEntry entry;
  entry.Name = name;
  entry.TimeStamp = timeStamp;
  entry.DataSize = static_cast<std::int32_t>(content.size());
  return Raw(entry, content);
}

// The unpacked size is taken as given and not compared with the block, so a test can state a wrong
// one.
ArchiveBuilder& ArchiveBuilder::Compressed(const std::string& name, std::int32_t unpackedSize,
                                           const Bytes& block, std::int32_t timeStamp) {
  PboEntry entry;
  entry.Name = name;
  entry.PackingMethod = kCompressedMethod;
  entry.UnpackedSize = unpackedSize;
  entry.TimeStamp = timeStamp;
  entry.DataSize = static_cast<std::int32_t>(block.size());
  return Raw(entry, block);
}

// Nothing checks the block against entry.DataSize. Records and blocks are added in the same call
// order.
ArchiveBuilder& ArchiveBuilder::Raw(const PboEntry& entry, const Bytes& block) {
  table_.Add(entry);
  data_.insert(data_.end(), block.begin(), block.end());
  return *this;
}

// Leaves the builder unchanged, so it can be built again or extended afterwards.
Bytes ArchiveBuilder::Build() const {
  Bytes archive = WriteHeader(table_);
  archive.insert(archive.end(), data_.begin(), data_.end());
  return archive;
}

// A flag byte precedes each group of up to eight content bytes, one set bit per literal from the
// lowest up. Ten bytes give 0xFF, eight bytes, 0x03 for the last two, two bytes and the 4-byte
// sum: 16 in all. Empty content gives just the sum.
Bytes LiteralBlock(const Bytes& content) {
  Bytes block;
  for (std::size_t i = 0; i < content.size(); ++i) {
    if (i % 8 == 0) {
      const std::size_t left = content.size() - i;
      block.push_back(left >= 8 ? 0xFF : static_cast<std::uint8_t>((1u << left) - 1));
    }
    block.push_back(content[i]);
  }
  std::uint8_t sum[4];
  // The sum covers the content alone, without the flag bytes, and is stored low byte first.
  WriteLe32(sum, ByteSum(content.data(), content.size()));
  block.insert(block.end(), sum, sum + 4);
  return block;
}

Bytes NoRepeats(std::size_t size) {
  // A de Bruijn sequence of order 2 over 64 letters: no pair of bytes occurs twice, so no
  // three bytes do either; the letters start above the space.
  constexpr int kLetters = 64;
  // Each letter is followed by its pairs with the later letters. With three letters this gives a,
  // ab, ac, b, bc, c, or "aabacbbcc": nine bytes holding eight different pairs. With 64 letters
  // the length is 64 * 64 = 4096, the largest size accepted.
  Bytes sequence;
  for (int a = 0; a < kLetters; ++a) {
    sequence.push_back(static_cast<std::uint8_t>(0x41 + a));
    for (int b = a + 1; b < kLetters; ++b) {
      sequence.push_back(static_cast<std::uint8_t>(0x41 + a));
      sequence.push_back(static_cast<std::uint8_t>(0x41 + b));
    }
  }
  if (size > sequence.size()) throw std::invalid_argument("NoRepeats: too long");
  // Cutting the end off can't create a repeat, so a shorter result keeps the property.
  sequence.resize(size);
  return sequence;
}

// The seed alone decides the bytes, and a shorter result is the start of a longer one with the
// same seed. The state moves by a fixed step; the mixing works on a copy, of which the low byte is
// kept.
Bytes Pseudorandom(std::size_t size, std::uint64_t seed) {
  Bytes bytes(size);
  std::uint64_t state = seed;
  for (auto& byte : bytes) {
    state += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    byte = static_cast<std::uint8_t>(z ^ (z >> 31));
  }
  return bytes;
}

}  // namespace pbo::test
