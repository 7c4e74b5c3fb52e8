#pragma once
// The patch project the made-runner scenarios start from: two targets, each an archive the
// library packs from a sample tree, and a folder of files laid over it (a file that
// replaces an entry, new files, a new subfolder). Written as `pbo make-patch` reads it: a
// UTF-8 project file with the paths relative to it.

#include <string>
#include <vector>

#include "archive_tools.hpp"

namespace driver {

struct MadeTarget {
  std::string archive;  // "Torvik.pbo"
  FileTree original;    // what the archive holds before the patch
  FileTree payload;     // the files the patch lays over it
  std::string Base() const;
  FileTree Patched() const;  // the original with the payload laid over
};

struct MadeProject {
  std::string title;  // UTF-8
  std::string credit;
  std::string link;
  std::string description;
  std::vector<MadeTarget> targets;

  // The project file's text (UTF-8).
  std::string ProjectText() const;
  // Writes project.toml, its description and banner (a copy of `bannerFile`), and each
  // target's payload folder (patch\<base>) into `folder`.
  bool WriteTo(const std::string& folder, const std::string& bannerFile) const;
};

// The sample: "Patch für Torvik" for Torvik.pbo and Brenna.pbo, texts other than the
// template's own so that a runner showing them shows the project's.
MadeProject SampleMadeProject();

}  // namespace driver
