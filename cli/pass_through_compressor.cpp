#include "pass_through_compressor.hpp"

#include <vector>

#include "core/names.hpp"

namespace pbo::tool {

Status PassThroughCompressor::Run(FileSystem& fs, const std::vector<BlockJob>& jobs,
                                  BlockConsumer consume, BlockProgress progress,
                                  BlockStopQuery stopRequested) {
  passed_.clear();
  std::vector<std::optional<std::span<const std::uint8_t>>> kept(jobs.size());
  std::vector<BlockJob> rest;
  std::vector<std::size_t> restIndex;  // each inner job's index among `jobs`
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    kept[i] = find_(jobs[i]);
    if (!kept[i]) {
      rest.push_back(jobs[i]);
      restIndex.push_back(i);
    }
  }

  std::size_t next = 0;  // the next job whose block the consumer is owed
  std::uint64_t keptDone = 0;
  std::uint64_t innerDone = 0;
  // Hands on the kept blocks of the jobs before `end` not handed on yet.
  auto keptUpTo = [&](std::size_t end) -> Status {
    for (; next < end; ++next) {
      if (!kept[next]) continue;
      if (stopRequested()) return Status::Failed(StatusCode::kInterrupted, jobs[next].path);
      const std::span<const std::uint8_t> block = *kept[next];
      // Known as passed before the consumer sees it: the packer asks, to write it as it is.
      passed_[FoldedName(jobs[next].name)] = block;
      if (Status consumed = consume(next, block.data(), block.size()); !consumed) return consumed;
      keptDone += jobs[next].size;
      progress(innerDone + keptDone, {});
    }
    return Status::Ok();
  };
  if (!rest.empty()) {
    auto consumeRest = [&](std::size_t job, const std::uint8_t* block, std::size_t size) {
      const std::size_t index = restIndex[job];
      if (Status before = keptUpTo(index); !before) return before;
      next = index + 1;
      return consume(index, block, size);
    };
    auto progressRest = [&](std::uint64_t done, std::string_view entry) {
      innerDone = done;
      progress(innerDone + keptDone, entry);
    };
    if (Status ran = inner_.Run(fs, rest, consumeRest, progressRest, stopRequested); !ran) {
      return ran;
    }
  }
  return keptUpTo(jobs.size());
}

std::optional<std::span<const std::uint8_t>> PassThroughCompressor::PassedBlock(
    std::string_view name) const {
  const auto found = passed_.find(FoldedName(name));
  if (found == passed_.end()) return std::nullopt;
  return found->second;
}

}  // namespace pbo::tool
