/*
 * Reports the first resource that stands in more than one language, as one line of text, or an
 * empty text when there is none. Both public functions build a list of type and name pairs and
 * hand it to the same check, which asks the resource table for the languages of each pair. A
 * template's list is fixed except for the icon pictures, whose numbers come out of the icon
 * groups; a runner's list is the manifest and the patch files the table holds. The table is only
 * read.
 */
#include "runner_languages.hpp"

#include <cstdio>
#include <set>
#include <vector>

#include "payload/manifest.hpp"
#include "pe/icon_file.hpp"
#include "runner_resources.hpp"

namespace pbo::maker {
namespace {

using pe::ResourceId;

struct Looked {
  const char* what;  // "dialog", "payload manifest", ...
  ResourceId type;
  ResourceId name;
};

// 0x0409 and 0x0407 give "0x0409, 0x0407". A 16-bit value fills six characters, so the buffer of
// eight holds it with its terminator.
std::string LanguageList(const std::vector<std::uint16_t>& languages) {
  std::string text;
  for (const std::uint16_t language : languages) {
    char shown[8];
    std::snprintf(shown, sizeof shown, "0x%04X", static_cast<unsigned>(language));
    text += (text.empty() ? "" : ", ") + std::string(shown);
  }
  return text;
}

std::string FirstFault(const pe::ResourceTable& table, const std::vector<Looked>& looked) {
  for (const Looked& resource : looked) {
    const std::vector<std::uint16_t> languages = table.LanguagesOf(resource.type, resource.name);
    // An empty list passes as well as a single language: a missing resource is not this check's
    // concern, and FindParts reports those a runner cannot do without.
    if (languages.size() < 2) continue;
    return std::string(resource.what) + " " + resource.name.Describe() + " (type " +
           resource.type.Describe() + ") stands in " + std::to_string(languages.size()) +
           " languages (" + LanguageList(languages) +
           "); Windows would choose one by the player's language";
  }
  return {};
}

}  // namespace

std::string TemplateLanguageFault(const pe::ResourceTable& table) {
  const ResourceId dialog = ResourceId::Number(pe::kTypeDialog);
  const ResourceId iconGroup = ResourceId::Number(pe::kTypeGroupIcon);
  std::vector<Looked> looked = {
      {"dialog", dialog, ResourceId::Name(kMainWindow)},
      {"dialog", dialog, ResourceId::Name(kInfoWindow)},
      {"payload manifest", ResourceId::Name(payload::kManifestType),
       ResourceId::Name(payload::kManifestName)},
      {"description", ResourceId::Name(kDescriptionType), ResourceId::Number(kDescriptionId)},
      {"bitmap", ResourceId::Number(pe::kTypeBitmap), ResourceId::Number(kBannerId)},
      {"icon group", iconGroup, ResourceId::Name(kMainIcon)},
      {"icon group", iconGroup, ResourceId::Number(kErrorBoxIconId)},
      {"archive library", ResourceId::Name(payload::kLibraryType),
       ResourceId::Name(payload::kLibraryName)},
  };
  // The pictures of the two groups, in whichever language the groups list them.
  std::set<std::uint16_t> pictures;
  for (const pe::Resource* group : table.OfType(iconGroup)) {
    if (group->name == ResourceId::Name(kMainIcon) ||
        group->name == ResourceId::Number(kErrorBoxIconId)) {
      for (const std::uint16_t id : pe::GroupImageIds(group->data)) pictures.insert(id);
    }
  }
  // The set names a picture shared by both groups once. Pictures come last, so a fault in a group
  // is reported before one in its pictures.
  for (const std::uint16_t id : pictures) {
    looked.push_back({"icon picture", ResourceId::Number(pe::kTypeIcon), ResourceId::Number(id)});
  }
  return FirstFault(table, looked);
}

std::string PayloadLanguageFault(const pe::ResourceTable& table) {
  // The manifest goes in first, so back() in the loop below has an element to look at even for the
  // first patch file.
  std::vector<Looked> looked = {{"payload manifest", ResourceId::Name(payload::kManifestType),
                                 ResourceId::Name(payload::kManifestName)}};
  const ResourceId patchFile = ResourceId::Name(payload::kPatchFileType);
  for (const pe::Resource* file : table.OfType(patchFile)) {
    // Each name once: the table lists its languages one after the other.
    if (looked.back().name == file->name && looked.back().type == patchFile) continue;
    looked.push_back({"patch file", patchFile, file->name});
  }
  return FirstFault(table, looked);
}

}  // namespace pbo::maker
