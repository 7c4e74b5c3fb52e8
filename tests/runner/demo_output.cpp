/*
 * Prints an archive's entry table from a copy read whole into memory, and reports failed steps on
 * standard error.
 */
#include "demo_output.hpp"

#include <cstdint>
#include <cstdio>

#include "archive_tools.hpp"
#include "core/layout.hpp"

namespace driver {

void PrintEntries(const std::string& title, const std::string& path) {
  const auto bytes = ReadWholeFile(path);
  std::printf("\n%s: %s\n", title.c_str(), path.c_str());
  if (!bytes) {
    std::printf("  (no such file)\n");
    std::fflush(stdout);
    return;
  }
  pbo::EntryTable table;
  // Fills the table in place; a status other than kOk only adds a note below, and whatever entries
  // the table then holds are still listed.
  const auto info =
      pbo::ReadHeader(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), table);
  std::printf("  %zu bytes, %zu entries%s\n", bytes->size(), table.size(),
              info.status == pbo::HeaderStatus::kOk ? "" : " (header damaged)");
  std::printf("  %-28s %-10s %10s %10s\n", "entry", "packing", "unpacked", "stored");
  for (const pbo::PboEntry& entry : table) {
    // The widths pad but never cut, so a name over 28 characters pushes its row's other columns
    // right.
    std::printf("  %-28s %-10s %10d %10d\n", entry.Name.c_str(),
                entry.IsCompressed() ? "compressed" : "stored", entry.UnpackedSize, entry.DataSize);
  }
  std::fflush(stdout);
}

bool Fail(const std::string& message) {
  // Redirected standard output is buffered, so without this flush the error could appear ahead of
  // the lines that led to it.
  std::fflush(stdout);
  std::fprintf(stderr, "runner_demo: %s\n", message.c_str());
  std::fflush(stderr);
  return false;
}

}  // namespace driver
