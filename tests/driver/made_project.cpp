/*
 * Builds a patch project in memory and writes it out as a folder. Each target keeps the archive's
 * content apart from its payload, and Patched() merges the two into the tree to expect after
 * patching. ProjectText() and WriteTo() both take the payload folder's name from Base(), so the
 * project file and the disk agree.
 */
#include "made_project.hpp"

#include "project_text.hpp"

namespace driver {
namespace {

using pbo::testdata::TomlString;

FileTree BrennaAddon() {
  FileTree tree;
  tree["config.cpp"] = "class CfgPatches\r\n{\r\n\tclass Brenna {};\r\n};\r\n";
  tree["Scripts\\init.sqf"] = "hint \"Brenna loaded\";\r\n";
  std::string texture(9000, '\0');
  for (std::size_t i = 0; i < texture.size(); ++i) {
    // 131 is odd, so each run of 256 bytes holds every value once: 7, 138, 13 and so on.
    texture[i] = static_cast<char>((i * 131u + 7u) % 256u);
  }
  tree["Data\\brenna_co.paa"] = texture;
  return tree;
}

}  // namespace

std::string MadeTarget::Base() const {
  // "Torvik.pbo" gives "Torvik"; a name without a dot comes back whole.
  return archive.substr(0, archive.find_last_of('.'));
}

FileTree MadeTarget::Patched() const {
  FileTree tree = original;
  // Keys compare by exact case, so a payload path must be spelled like the original entry to
  // replace it.
  for (const auto& [path, bytes] : payload) tree[path] = bytes;
  return tree;
}

std::string MadeProject::ProjectText() const {
  std::string text = "title = " + TomlString(title) + "\n";
  text += "description = \"description.txt\"\n";
  text += "banner = \"banner.bmp\"\n";
  text += "link = " + TomlString(link) + "\n";
  text += "credit = " + TomlString(credit) + "\n";
  // The targets come last because in TOML a key after a [[target]] header belongs to that table.
  for (const MadeTarget& target : targets) {
    text += "\n[[target]]\narchive = " + TomlString(target.archive) + "\n";
    text += "files = " + TomlString("patch/" + target.Base()) + "\n";
  }
  return text;
}

bool MadeProject::WriteTo(const std::string& folder, const std::string& bannerFile) const {
  MakeFolders(folder);
  const auto banner = ReadWholeFile(bannerFile);
  if (!banner || !WriteWholeFile(folder + "\\banner.bmp", *banner)) return false;
  if (!WriteWholeFile(folder + "\\project.toml", ProjectText())) return false;
  if (!WriteWholeFile(folder + "\\description.txt", description)) return false;
  for (const MadeTarget& target : targets) {
    WriteTree(folder + "\\patch\\" + target.Base(), target.payload);
  }
  return true;
}

MadeProject SampleMadeProject() {
  MadeProject project;
  project.title = "Patch f\xC3\xBCr Torvik";  // "Patch für Torvik"
  project.credit = "Made runner of the Brenna and Torvik crews";
  project.link = "http://www.example.org/made-runner/";
  project.description = "Two addons patched by one runner made from a project file.";

  MadeTarget torvik{"Torvik.pbo", SampleAddon(), {}};
  // Same key as in SampleAddon(), so it replaces that entry; the next two are new, and Patched()
  // grows from 6 files to 8.
  torvik.payload["config.cpp"] =
      "class CfgPatches\r\n{\r\n\tclass Torvik { version = 2; };\r\n};\r\n";
  torvik.payload["data\\new.txt"] = "added to an existing folder";
  torvik.payload["textures\\torvik_ca.paa"] = std::string(3000, '\x5A') + "tail";
  MadeTarget brenna{"Brenna.pbo", BrennaAddon(), {}};
  brenna.payload["Scripts\\init.sqf"] = "hint \"Brenna patched\";\r\n";
  brenna.payload["Data\\Sounds\\horn.wss"] = std::string("RIFF") + std::string(500, '\x01');
  project.targets = {torvik, brenna};
  return project;
}

}  // namespace driver
