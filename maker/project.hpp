#pragma once
// The project file of a patch: a small TOML document that names the patch's title, texts,
// pictures and, per target archive, the folder of files laid over it. Paths in it are
// relative to the file. `pbo make-patch` reads it; the same reader and writer serve every
// program that edits a project, so a patch moves between them unchanged.
//
//   title = "Torvik Addon Patch 1.05"
//   description = "description.txt"
//   banner = "banner.bmp"
//   icon = "patch.ico"                      # optional
//   link = "http://www.example.org/torvik/"
//   credit = "Patch by the Torvik workshop team"
//   version = "1.05"                        # optional: the runner's version details
//
//   [[target]]
//   archive = "Torvik.pbo"
//   files = "patch/Torvik"
//
//   [[target]]                              # made from two versions
//   archive = "Handitem.pbo"
//   from = "v103/Handitem.pbo"              # the archive the patch is made for (recorded)
//   to = "v104/Handitem.pbo"                # the new version: an archive or a folder
//   remove = ["scripts/old.sqs"]            # entries taken out, besides what `to` drops
//
// A target gives `files`, `to` or both (what `files` holds is laid over what `to` gives);
// `from` alone records the base of a hand-made payload.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pbo::maker {

struct ProjectTarget {
  std::string archive;  // a bare archive name
  std::string files;    // a folder, relative to the project file; may be empty with `to`
  std::string from;     // the base archive, relative to the project file; empty: none
  std::string to;       // the new version, an archive or a folder; empty: none
  std::vector<std::string> remove;  // entry names, '/' or '\\'
  bool operator==(const ProjectTarget&) const = default;
};

// Every text as the file holds it (UTF-8); an absent key is an empty text.
struct PatchProject {
  std::string title;
  std::string description;
  std::string banner;
  std::string icon;
  std::string link;
  std::string credit;
  std::string version;  // empty: none given
  std::vector<ProjectTarget> targets;
  bool operator==(const PatchProject&) const = default;
};

// The largest project file read: a project names files, it does not hold them.
inline constexpr std::size_t kMostProjectBytes = 1u << 20;

// The deepest a project file may go, checked before the parser sees it: the parser
// descends once for every part of a dotted key and every table or array nested in a value,
// and a line of 100 KB of ".a" took it past the end of its stack. A project needs two
// levels; these leave room for any hand-written file.
inline constexpr std::size_t kMostKeyParts = 16;   // parts of one dotted key or table header
inline constexpr std::size_t kMostNesting = 16;    // inline tables and arrays within each other
inline constexpr std::size_t kMostKeyBytes = 256;  // one part of a key, bare or quoted

// One fault of a project, named by its field ("title", "target 2: files") and said in
// one line.
struct ProjectProblem {
  std::string field;
  std::string message;
};

// Parses a project file's text. A key or a nesting past the bounds above, a syntax error,
// a key of the wrong type or an unknown key (a misspelt one would otherwise be dropped
// without a word) is a problem; the fields are checked for their meaning by LoadPayload.
std::optional<PatchProject> ParseProject(std::string_view text,
                                         std::vector<ProjectProblem>& problems);

// The project's TOML text, keys in the order above; ParseProject reads it back equal.
std::string WriteProject(const PatchProject& project);

}  // namespace pbo::maker
