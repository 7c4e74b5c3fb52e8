/*
 * Decides whether a run may write to a path by looking for it among the files and folders the run
 * reads. Inputs are registered with AddFile and AddFolder before Refusal is asked; it returns an
 * empty string when it has no objection, otherwise a phrase such as "is the project file, which
 * this run reads". ProjectOutputRefusal goes through that sequence for a patch project. Comparing
 * file identities as well as resolved paths lets it recognize an input under another name.
 */
#include "output_check.hpp"

#include <filesystem>
#include <system_error>
#include <utility>

#include "ops/paths.hpp"

namespace pbo::tool {

namespace {

// Deeper than any folder a patch or an addon has; it only keeps a loop of folder links
// that the listing reports as folders from running forever.
constexpr int kDeepestFolder = 64;

std::filesystem::path Resolved(const std::string& path, std::error_code& error) {
  std::string native = path;
#if !defined(_WIN32)
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
#endif
  // weakly_canonical resolves links in the part of the path that exists and keeps the rest, so an
  // output not yet written can be compared too.
  return std::filesystem::weakly_canonical(std::filesystem::absolute(native, error), error);
}

}  // namespace

bool LiesInside(const std::string& folder, const std::string& path) {
  std::error_code error;
  const std::filesystem::path outer = Resolved(folder, error);
  if (error) return false;
  const std::filesystem::path inner = Resolved(path, error);
  if (error) return false;
  const std::filesystem::path relative = inner.lexically_relative(outer);
  // With outer "/a", inner "/a/b" gives "b" and counts, "/a" itself gives "." and counts, "/c"
  // gives "../c" and does not. An empty result means there is no relative path, as between two
  // Windows drives.
  return !relative.empty() && *relative.begin() != "..";
}

std::string NotWritableKind(const std::string& path) {
  switch (Examine(path).kind) {
    case PathKind::kFolder:
      return "is a folder, not a file";
    case PathKind::kSpecial:
      return "is a device, pipe or socket, not a file; nothing is written to it";
    case PathKind::kNothing:
    case PathKind::kFile:
      break;
  }
  return {};
}

std::string NotAnArchive(const std::string& path) {
  switch (Examine(path).kind) {
    case PathKind::kFolder:
      return "is a folder, not an archive";
    case PathKind::kSpecial:
      return "not a regular file";
    case PathKind::kNothing:
    case PathKind::kFile:
      break;
  }
  return {};
}

void OutputCheck::AddFile(const std::string& path, std::string role) {
  inputs_.push_back({path, std::move(role), false});
}

void OutputCheck::AddFolder(const std::string& path, std::string role) {
  inputs_.push_back({path, std::move(role), true});
}

// Walks the folder tree for a file with this identity, which finds an input reached under another
// path, such as a hard link. Linked folders are not entered.
bool OutputCheck::FolderHolds(const std::string& folder, const FileIdentity& identity,
                              int depth) const {
  std::vector<FolderItem> items;
  if (depth > kDeepestFolder || !fs_.ListFolder(folder, items)) return false;
  for (const FolderItem& item : items) {
    // Windows lists the folder itself and its parent too: walking those would search the
    // whole disk.
    if (item.name == "." || item.name == "..") continue;
    const std::string path = JoinPath(folder, item.name);
    if (item.isFolder) {
      if (!item.isLink && FolderHolds(path, identity, depth + 1)) return true;
      continue;
    }
    if (item.kind == ItemKind::kFile && Examine(path).identity == identity) return true;
  }
  return false;
}

std::string OutputCheck::Refusal(const std::string& output) const {
  if (std::string kind = NotWritableKind(output); !kind.empty()) return kind;
  const PathTarget there = Examine(output);
  for (const Input& input : inputs_) {
    if (input.folder) {
      // The path test also covers an output that does not exist yet; the identity test needs an
      // existing one and finds it under another name.
      if (LiesInside(input.path, output) ||
          (there.identity && FolderHolds(input.path, *there.identity, 0))) {
        return "is " + input.role + ", which this run reads; an output never replaces an input";
      }
      continue;
    }
    // An output that is not an existing file cannot be one of the input files.
    if (there.kind != PathKind::kFile) continue;
    const PathTarget read = Examine(input.path);
    // Without an identity the paths decide: two that each lie inside the other resolve to the same
    // one.
    if ((there.identity && read.identity == there.identity) ||
        (!there.identity && LiesInside(input.path, output) && LiesInside(output, input.path))) {
      return "is " + input.role + ", which this run reads; an output never replaces an input";
    }
  }
  return {};
}

std::string ProjectOutputRefusal(FileSystem& fs, const std::string& projectPath,
                                 const std::string& projectFolder,
                                 const maker::PatchProject& project, const maker::LoadOptions& load,
                                 const std::string& templatePath, const std::string& output) {
  OutputCheck check(fs);
  check.AddFile(projectPath, "the project file");
  if (!templatePath.empty()) check.AddFile(templatePath, "the runner template");
  for (const maker::ProjectInput& input : maker::ProjectInputs(project, projectFolder, load)) {
    if (input.folder) {
      check.AddFolder(input.path, "inside the folder " + input.value + " (" + input.field + ")");
    } else {
      check.AddFile(input.path, "the " + input.field + " " + input.value);
    }
  }
  return check.Refusal(output);
}

}  // namespace pbo::tool
