#pragma once
// A patch project on disk for the tool's make-patch and apply tests: a project file, its
// description, banner and icon, and one folder of files per target, each piece changeable
// by a test before it is written.

#include <filesystem>
#include <string>
#include <vector>

#include "tool_test_support.hpp"

namespace pbo::tooltest {

// A .bmp file of `width` x `height` pixels at `bitsPerPixel` (24 or 32), filled by a
// pattern; `topDown` stores the rows from the top (a negative height).
Bytes BitmapFile(int width, int height, int bitsPerPixel, bool topDown = false);
// An .ico file with one 16x16, 32-bit picture.
Bytes IconFile();

struct ProjectTargetFiles {
  std::string archive;  // as the project names it
  std::string folder;   // as the project names it, relative to the project file
  std::vector<std::pair<std::string, Bytes>> files;  // '/'-separated, below the folder
  // The versions the target is made from and the entries it takes out, as the project
  // names them; left out of the project when empty. Their files are the test's to write.
  std::string from{};
  std::string to{};
  std::vector<std::string> remove{};
};

// The sample project of the tests: two targets, every optional field set.
struct PatchProjectFiles {
  std::string title = "Patch f\xC3\xBCr Torvik";  // "Patch für Torvik"
  std::string description = "description.txt";
  std::string banner = "banner.bmp";
  std::string icon = "patch.ico";
  std::string link = "http://www.example.org/torvik/";
  std::string credit = "Patch by the Torvik workshop team";
  std::vector<ProjectTargetFiles> targets = {
      {"Torvik.pbo",
       "patch/Torvik",
       {{"config.cpp", BytesOf("class CfgPatches {};\r\n")},
        {"data/new.txt", BytesOf("added by the patch")}}},
      {"Brenna.pbo", "patch/Brenna", {{"Scripts/init.sqf", BytesOf("hint \"patched\";")}}}};
  Bytes descriptionText = BytesOf("A patch for the Torvik addon: new config, new data.");
  Bytes bannerFile = BitmapFile(353, 129, 24);
  Bytes iconFile = IconFile();
  // Lines added to the project file as they stand.
  std::string extra;

  // The project's TOML text (empty fields are left out).
  std::string ProjectText() const;
  // Writes the project file as `name` and every file it names (those whose names are
  // non-empty) into `folder`.
  void WriteTo(const fs::path& folder, const std::string& name = "project.toml") const;
};

}  // namespace pbo::tooltest
