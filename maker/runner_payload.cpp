/*
 * Writes a payload into a runner template's resources and reads one back out of a finished runner.
 * Both directions first find the same required resources and refuse one that stands in several
 * languages, then work through the manifest, which ties each patch file's resource name to its
 * path and digest. Building edits the resource table inside a parsed image and returns that image;
 * reading fills a RunnerPayload and checks each file against its recorded digest. A failure leaves
 * one line in the caller's error text and returns nothing.
 */
#include "runner_payload.hpp"

#include "pe/bitmap_file.hpp"
#include "pe/dialog_template.hpp"
#include "pe/icon_file.hpp"
#include "pe/image.hpp"
#include "pe/version_info.hpp"
#include "runner_languages.hpp"
#include "runner_resources.hpp"
#include "runner_version.hpp"
#include "text_1252.hpp"

namespace pbo::maker {
namespace {

using pe::ResourceId;

// Bytes pass one to one, with no terminator added and no change of encoding, so TextOf gives back
// the same text.
std::vector<std::uint8_t> BytesOf(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::string TextOf(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// The runner's resources that a payload is written into, found and checked first: a
// template that lacks one is not a runner of ours.
struct RunnerParts {
  // These point into the resource table and own nothing, so they are of use only while the table
  // stands and the entries are unchanged.
  const pe::Resource* manifest = nullptr;
  const pe::Resource* mainWindow = nullptr;
  const pe::Resource* infoWindow = nullptr;
  const pe::Resource* library = nullptr;
};

// The description and the patch files are not asked for here: a runner without a description still
// reads, and missing patch files are found through the manifest.
std::optional<RunnerParts> FindParts(const pe::ResourceTable& table, std::string& error) {
  RunnerParts parts;
  parts.manifest = table.Find(ResourceId::Name(payload::kManifestType),
                              ResourceId::Name(payload::kManifestName));
  parts.mainWindow = table.Find(ResourceId::Number(pe::kTypeDialog), ResourceId::Name(kMainWindow));
  parts.infoWindow = table.Find(ResourceId::Number(pe::kTypeDialog), ResourceId::Name(kInfoWindow));
  parts.library =
      table.Find(ResourceId::Name(payload::kLibraryType), ResourceId::Name(payload::kLibraryName));
  // The first missing part in this order is the one named; a null result means that all four were
  // found.
  const char* missing = parts.manifest == nullptr     ? "no payload manifest"
                        : parts.mainWindow == nullptr ? "no main window"
                        : parts.infoWindow == nullptr ? "no information window"
                        : parts.library == nullptr    ? "no archive library"
                                                      : nullptr;
  if (missing != nullptr) {
    error = std::string("not a patch runner of this project (") + missing + ")";
    return std::nullopt;
  }
  return parts;
}

std::optional<pe::DialogTemplate> ReadDialog(const pe::Resource& resource, const char* name,
                                             std::string& error) {
  std::string why;
  auto dialog = pe::DialogTemplate::Read(resource.data, why);
  if (!dialog) error = std::string("the runner's ") + name + " is damaged: " + why;
  return dialog;
}

// An absent text and one that Windows-1252 cannot hold both become an empty text, without an
// error.
std::string Text1252(const std::optional<std::u16string>& text) {
  if (!text) return {};
  return Utf16To1252(*text).value_or(std::string());
}

}  // namespace

// The work is done on a local image, so a failure halfway drops the edits made so far. The patch
// files' bytes are moved out of the payload only in the last loop, after the last check that can
// fail.
std::optional<pe::Image> BuildRunner(std::span<const std::uint8_t> templateFile,
                                     RunnerPayload&& payload, std::string& error) {
  std::string why;
  std::optional<pe::Image> image = pe::Image::Read(templateFile, why);
  if (!image) {
    error = "not a program file this tool can edit: " + why;
    return std::nullopt;
  }
  // A reference into the image: what is set here is part of the image returned at the end.
  pe::ResourceTable& table = image->resources();
  const std::optional<RunnerParts> parts = FindParts(table, error);
  if (!parts) return std::nullopt;
  // Only one language of each resource is rewritten; the player's system might choose an
  // untouched other one.
  if (const std::string fault = TemplateLanguageFault(table); !fault.empty()) {
    error = "the template's " + fault;
    return std::nullopt;
  }
  // New payload resources take the language the template's payload stands in.
  const std::uint16_t language = parts->manifest->language;

  payload::PayloadManifest manifest;
  manifest.linkAddress = payload.linkAddress;
  manifest.targets = payload.targets;
  // Resource names count from 1: the first file is PATCH1, the second PATCH2. The manifest keeps
  // the payload's order, and the last loop relies on it to pair names with contents by index. The
  // digests have to be taken here, while the payload still holds the bytes.
  for (std::size_t i = 0; i < payload.files.size(); ++i) {
    const std::span<const std::uint8_t> bytes = payload.files[i].bytes();
    manifest.files.push_back({"PATCH" + std::to_string(i + 1), payload.files[i].relativePath,
                              ComputeSha1(bytes.data(), bytes.size())});
  }
  manifest.details = payload.details;
  if (const std::string fault = payload::CheckManifest(manifest); !fault.empty()) {
    error = "the payload does not fit a runner: " + fault;
    return std::nullopt;
  }

  // Both windows are read before either result is tested, so when both are damaged the message
  // about the information window is the one that remains.
  std::optional<pe::DialogTemplate> main = ReadDialog(*parts->mainWindow, kMainWindow, error);
  std::optional<pe::DialogTemplate> info = ReadDialog(*parts->infoWindow, kInfoWindow, error);
  if (!main || !info) return std::nullopt;
  main->SetCaption(Text1252ToUtf16(payload.title));
  if (!info->SetControlText(kCreditControl, Text1252ToUtf16(payload.credit)) ||
      !info->SetControlText(kLinkControl, Text1252ToUtf16(payload.linkText))) {
    error =
        "not a patch runner of this project (its information window lacks the credit "
        "line or the link)";
    return std::nullopt;
  }
  // The credit line shows as the modder wrote it ("A & B"), whatever the template's style;
  // a control this cannot mark (not a text static) is left as the template has it.
  info->ShowTextAsWritten(kCreditControl);
  // Each window goes back under its own language, which may differ from the manifest's. Under
  // another language it would stand beside the old one, the state TemplateLanguageFault refuses.
  // Both are read before the first Set because `parts` points into the table being changed;
  // nothing after this uses `parts`.
  const std::uint16_t mainLanguage = parts->mainWindow->language;
  const std::uint16_t infoLanguage = parts->infoWindow->language;
  table.Set(ResourceId::Number(pe::kTypeDialog), ResourceId::Name(kMainWindow), mainLanguage,
            main->Write());
  table.Set(ResourceId::Number(pe::kTypeDialog), ResourceId::Name(kInfoWindow), infoLanguage,
            info->Write());

  table.Set(ResourceId::Name(payload::kManifestType), ResourceId::Name(payload::kManifestName),
            language, BytesOf(payload::WriteManifest(manifest)));
  table.Set(ResourceId::Name(kDescriptionType), ResourceId::Number(kDescriptionId), language,
            BytesOf(payload.description));

  // Unlike the icon, the banner has no empty case: whatever the payload holds goes to the reader,
  // and a refusal ends the build.
  std::optional<pe::BitmapResource> banner = pe::ReadBitmapFile(payload.bannerBitmap, why);
  if (!banner) {
    error = "banner: " + why;
    return std::nullopt;
  }
  table.Set(ResourceId::Number(pe::kTypeBitmap), ResourceId::Number(kBannerId), language,
            std::move(banner->data));

  // With no icon given, both icon groups stay as the template has them.
  if (!payload.iconFile.empty()) {
    const auto icon = pe::ReadIconFile(payload.iconFile, why);
    if (!icon) {
      error = "icon: " + why;
      return std::nullopt;
    }
    // The program's icon and the error box's icon are the same picture.
    if (!pe::ReplaceIconGroup(table, ResourceId::Name(kMainIcon), language, *icon) ||
        !pe::ReplaceIconGroup(table, ResourceId::Number(kErrorBoxIconId), language, *icon)) {
      error = "icon: the runner has no room for its pictures";
      return std::nullopt;
    }
  }

  // Exactly one version resource, ours: a template's own (a made runner used as one)
  // would otherwise stand beside it in another language or under another name.
  std::optional<std::vector<std::uint8_t>> version = RunnerVersionResource(payload, language, why);
  if (!version) {
    error = "the payload does not fit a runner: " + why;
    return std::nullopt;
  }
  table.RemoveType(ResourceId::Number(pe::kTypeVersion));
  table.Set(ResourceId::Number(pe::kTypeVersion), ResourceId::Number(pe::kVersionResourceId),
            language, std::move(*version));

  // A template may itself carry patch files. If it held PATCH1 to PATCH5 and the payload has two
  // files, PATCH3 to PATCH5 would stay behind without this removal.
  table.RemoveType(ResourceId::Name(payload::kPatchFileType));
  for (std::size_t i = 0; i < payload.files.size(); ++i) {
    table.Set(ResourceId::Name(payload::kPatchFileType),
              ResourceId::Name(manifest.files[i].resourceName), language,
              std::move(payload.files[i].content));
  }
  return image;
}

// An empty result is the sign of failure. The image lives until the return, so the payload's bytes
// are held twice here, once in the image and once in the written file; BuildRunner alone avoids
// that.
std::vector<std::uint8_t> BuildRunnerFile(std::span<const std::uint8_t> templateFile,
                                          RunnerPayload payload, std::string& error) {
  const std::optional<pe::Image> image = BuildRunner(templateFile, std::move(payload), error);
  if (!image) return {};
  std::string why;
  std::vector<std::uint8_t> written = image->Write(why);
  if (written.empty()) error = "cannot write the runner: " + why;
  return written;
}

// Besides the banner and icon, `version` and `fileName` are left empty. The payload is returned
// only when every file and both windows have been read.
std::optional<RunnerPayload> ReadRunner(std::span<const std::uint8_t> runnerFile,
                                        std::string& error, bool leaveFilesInRunner) {
  std::string why;
  // Only the patch files may be left in the runner: the other resources are read as
  // bytes of their own.
  const ResourceId patchFiles = ResourceId::Name(payload::kPatchFileType);
  // A runner signed after it was made is read past its signature: only editing breaks one.
  bool signaturePresent = false;
  const std::optional<pe::ResourceTable> resources =
      pe::Image::ReadResources(runnerFile, leaveFilesInRunner ? &patchFiles : nullptr, why,
                               pe::SignedImages::kSkip, &signaturePresent);
  if (!resources) {
    error = "not a program file of a patch runner: " + why;
    return std::nullopt;
  }
  const pe::ResourceTable& table = *resources;
  const std::optional<RunnerParts> parts = FindParts(table, error);
  if (!parts) return std::nullopt;
  // Which of several languages the runner reads depends on the player's system: no guess.
  if (const std::string fault = PayloadLanguageFault(table); !fault.empty()) {
    error = "the runner's " + fault;
    return std::nullopt;
  }
  const std::string manifestText = TextOf(parts->manifest->data);
  std::optional<payload::PayloadManifest> manifest = payload::ReadManifest(manifestText, why);
  if (!manifest) {
    error = "the runner's payload manifest is damaged: " + why;
    return std::nullopt;
  }

  RunnerPayload payload;
  payload.manifestVersion = manifest->version;
  payload.signaturePresent = signaturePresent;
  payload.linkAddress = manifest->linkAddress;
  payload.targets = manifest->targets;
  payload.details = manifest->details;
  // The manifest leads, not the table: files come in the manifest's order, and a patch file
  // resource it does not name is passed over.
  for (const payload::PatchFileRecord& record : manifest->files) {
    const pe::Resource* file = table.Find(ResourceId::Name(payload::kPatchFileType),
                                          ResourceId::Name(record.resourceName));
    if (file == nullptr) {
      error = "the runner's payload lacks its patch file " + record.resourceName + " (" +
              record.relativePath + ")";
      return std::nullopt;
    }
    // bytes() takes the view into the runner when there is one and the copied content otherwise,
    // so the digest below is computed the same way for both. A file of no bytes has both empty and
    // gets the digest of empty input.
    PayloadFile read{record.relativePath, file->data, file->inFile};
    const std::span<const std::uint8_t> bytes = read.bytes();
    // Computed even when the manifest records no digest, so the comparison below can read it
    // without a test and the caller finds one for each file.
    read.sha1 = ComputeSha1(bytes.data(), bytes.size());
    // A runner cut or altered on its way is refused before anything is laid over.
    if (record.sha1 && *record.sha1 != *read.sha1) {
      error = "the runner's patch file " + record.resourceName + " (" + record.relativePath +
              ") does not match its recorded SHA-1: the runner is damaged";
      return std::nullopt;
    }
    payload.files.push_back(std::move(read));
  }
  const std::optional<pe::DialogTemplate> main = ReadDialog(*parts->mainWindow, kMainWindow, error);
  const std::optional<pe::DialogTemplate> info = ReadDialog(*parts->infoWindow, kInfoWindow, error);
  if (!main || !info) return std::nullopt;
  payload.title = Utf16To1252(main->caption()).value_or(std::string());
  // Controls are found by id, not by position. One that is missing leaves its text empty, where
  // BuildRunner would refuse the template; if an id occurs twice, the later control's text stands.
  for (std::size_t i = 0; i < info->controlCount(); ++i) {
    if (info->controlId(i) == kCreditControl) payload.credit = Text1252(info->controlText(i));
    if (info->controlId(i) == kLinkControl) payload.linkText = Text1252(info->controlText(i));
  }
  if (const pe::Resource* description =
          table.Find(ResourceId::Name(kDescriptionType), ResourceId::Number(kDescriptionId))) {
    payload.description = TextOf(description->data);
  }
  return payload;
}

}  // namespace pbo::maker
