/*
 * Builds the version resource of a runner from its payload. The version is read into four numbers
 * first, so a bad one ends the work before anything else is built. The texts are then gathered
 * under their keys, turned from Windows-1252 into UTF-16 and handed with the numbers to
 * pe::WriteVersionDetails. Either step can fail, and `error` then says which.
 */
#include "runner_version.hpp"

#include <array>
#include <utility>

#include "pe/version_info.hpp"
#include "text_1252.hpp"
#include "version_text.hpp"

namespace pbo::maker {

std::optional<std::vector<std::uint8_t>> RunnerVersionResource(const RunnerPayload& payload,
                                                               std::uint16_t language,
                                                               std::string& error) {
  const std::string version = payload.version.empty() ? kDefaultRunnerVersion : payload.version;
  const std::optional<std::array<std::uint16_t, 4>> numbers = VersionNumbers(version);
  if (!numbers) {
    error = "version: \"" + version + "\" is not a version such as 1.04";
    return std::nullopt;
  }
  const std::string fileName = payload.fileName.empty() ? kDefaultRunnerFileName : payload.fileName;
  // "patch.exe" is known inside as "patch"; a name without a dot keeps its whole.
  const std::size_t dot = fileName.rfind('.');
  // The last dot decides, so "a.b.exe" gives "a.b"; a dot in front starts no extension, so ".exe"
  // stays whole.
  const std::string internalName =
      dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);

  pe::VersionDetails details;
  details.fileVersion = *numbers;
  details.productVersion = *numbers;
  details.language = language;
  // In the order a file's properties list them.
  const std::pair<const char16_t*, const std::string*> texts[] = {
      {u"CompanyName", &payload.credit},    {u"FileDescription", &payload.title},
      {u"FileVersion", &version},           {u"InternalName", &internalName},
      {u"LegalCopyright", &payload.credit}, {u"OriginalFilename", &fileName},
      {u"ProductName", &payload.title},     {u"ProductVersion", &version},
  };
  // The table only points at the texts; the conversion makes the copies that `details` keeps.
  for (const auto& [key, text] : texts) {
    details.texts.emplace_back(key, Text1252ToUtf16(*text));
  }
  std::string why;
  std::optional<std::vector<std::uint8_t>> bytes = pe::WriteVersionDetails(details, why);
  if (!bytes) error = "version details: " + why;
  return bytes;
}

}  // namespace pbo::maker
