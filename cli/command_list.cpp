// `pbo list`: one line per entry, or one JSON document.

#include <cinttypes>
#include <cstdio>
#include <string>

#include "archive_file.hpp"
#include "commands.hpp"
#include "console.hpp"
#include "json_text.hpp"
#include "system_file_system.hpp"
#include "time_text.hpp"

namespace pbo::tool {

namespace {

// Folds the packing method into two words; the JSON output adds the raw number for callers that
// need to tell methods apart.
const char* MethodName(const PboEntry& entry) noexcept {
  return entry.IsCompressed() ? "compressed" : "stored";
}

void PrintTable(const ArchiveFile& archive) {
  const ArchiveIndex& index = archive.index;
  std::printf("%s: %zu entries\n", archive.path.c_str(), index.entries.size());
  if (index.hasProductEntry) std::printf("product entry: present\n");
  for (const auto& [key, value] : index.properties) {
    std::printf("property %s = %s\n", TerminalText(key).c_str(), TerminalText(value).c_str());
  }
  // This is the digest stored in the archive, printed as found; nothing is computed or compared
  // here.
  if (index.storedSha1) std::printf("sha1 %s\n", ToHex(*index.storedSha1).c_str());
  // The widths must match those of the row format below. Rows print the time without padding, so
  // the names line up with their heading only while the time text is 19 characters long.
  std::printf("%-10s %12s %12s  %-19s  %s\n", "method", "size", "stored", "time", "name");
  for (const IndexedEntry& item : index.entries) {
    std::printf("%-10s %12" PRIu64 " %12" PRIu64 "  %s  %s\n", MethodName(item.entry),
                item.ContentSize(), item.blockSize, FormatTimeStamp(item.entry.TimeStamp).c_str(),
                TerminalText(item.entry.Name).c_str());
  }
}

// The document is built whole in one string and written at the end as a single line, so memory use
// grows with the number of entries.
void PrintJson(const ArchiveFile& archive) {
  const ArchiveIndex& index = archive.index;
  std::string out = "{\"archive\":" + JsonString(archive.path);
  out += ",\"productEntry\":";
  out += index.hasProductEntry ? "true" : "false";
  out += ",\"properties\":";
  // An archive without properties gives null, while one that has the section but no pairs in it
  // gives {}, so a reader can tell the two apart.
  if (index.hasProperties) {
    out += '{';
    bool first = true;
    for (const auto& [key, value] : index.properties) {
      out += (first ? "" : ",") + JsonString(key) + ':' + JsonString(value);
      first = false;
    }
    out += '}';
  } else {
    out += "null";
  }
  // The key is present even without a digest, with null as its value.
  out += ",\"sha1\":" + (index.storedSha1 ? JsonString(ToHex(*index.storedSha1)) : "null");
  out += ",\"entries\":[";
  bool first = true;
  for (const IndexedEntry& item : index.entries) {
    out += first ? "" : ",";
    first = false;
    out += "{\"name\":" + JsonString(item.entry.Name);
    out += ",\"method\":\"" + std::string(MethodName(item.entry)) + '"';
    out += ",\"packingMethod\":" +
           std::to_string(static_cast<std::uint32_t>(item.entry.PackingMethod));
    out += ",\"size\":" + std::to_string(item.ContentSize());
    out += ",\"stored\":" + std::to_string(item.blockSize);
    out += ",\"timeStamp\":" + std::to_string(item.entry.TimeStamp);
    out += ",\"time\":" + JsonString(FormatTimeStamp(item.entry.TimeStamp)) + '}';
  }
  out += "]}\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
}

}  // namespace

int RunList(const ListOptions& options) {
  const std::unique_ptr<FileSystem> fs = MakeSystemFileSystem();
  ArchiveFile archive;
  // The archive is opened before either format prints, so a failure here leaves no partial table
  // or JSON on standard output.
  if (!OpenArchive(*fs, options.archive, archive)) return kExitFailure;
  if (options.json) {
    PrintJson(archive);
  } else {
    PrintTable(archive);
  }
  return kExitSuccess;
}

}  // namespace pbo::tool
