#pragma once
// A pack's blocks where most entries are those of an archive already verified: a job the
// caller's finder gives a kept block for is handed that block as it is, compressed or
// stored, never decoded or encoded again; every other job goes to the inner compressor.
// Blocks still reach the consumer strictly in job order, so the archive is laid out as
// the inner compressor alone would lay it out, only with the kept blocks in their places.
//
// The finder answers for the caller's guarantees: a block it gives must hold exactly the
// content the job's file holds, in the job's method (a compressed entry's block may come
// from another encoder; the packer records its real length). The blocks must stay where
// they are until the run has returned and the caller has done with passedBlock.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ops/block_compressor.hpp"

namespace pbo::tool {

using KeptBlockFinder =
    std::function<std::optional<std::span<const std::uint8_t>>(const BlockJob& job)>;

class PassThroughCompressor final : public BlockCompressor {
 public:
  PassThroughCompressor(BlockCompressor& inner, KeptBlockFinder find)
      : inner_(inner), find_(std::move(find)) {}

  Status Run(FileSystem& fs, const std::vector<BlockJob>& jobs, BlockConsumer consume,
             BlockProgress progress, BlockStopQuery stopRequested) override;

  // The kept block handed on for the entry `name` in the last run (or being handed on:
  // known from just before the consumer is given it), letter case aside; none when its
  // block was made by the inner compressor.
  std::optional<std::span<const std::uint8_t>> PassedBlock(std::string_view name) const;
  std::size_t passedCount() const noexcept { return passed_.size(); }

 private:
  BlockCompressor& inner_;
  KeptBlockFinder find_;
  std::map<std::string, std::span<const std::uint8_t>> passed_;  // by folded name
};

}  // namespace pbo::tool
