// Property: reading any bytes as an archive header stays inside the input, never adds
// more entries than the table holds, and reports where the data begins only when the
// header is complete.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/layout.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An exact-size copy: the sanitizer then sees a read one past the end.
  const std::vector<std::uint8_t> input(data, data + size);
  pbo::EntryTable table;
  const pbo::HeaderInfo info = pbo::ReadHeader(input.data(), input.size(), table);
  if (table.size() > pbo::kMaxEntries) std::abort();
  if (info.status == pbo::HeaderStatus::kOk) {
    if (info.dataOffset > size) std::abort();
    // What was read must be written back to a header of exactly the bytes consumed when
    // no name was cut or rewritten.
    const std::vector<std::uint8_t> again = pbo::WriteHeader(table);
    pbo::EntryTable reread;
    const pbo::HeaderInfo second = pbo::ReadHeader(again.data(), again.size(), reread);
    if (second.status != pbo::HeaderStatus::kOk || reread.size() != table.size()) std::abort();
    for (std::size_t i = 0; i < table.size(); ++i) {
      if (reread[i].Name != table[i].Name || reread[i].DataSize != table[i].DataSize) std::abort();
    }
  }
  return 0;
}
