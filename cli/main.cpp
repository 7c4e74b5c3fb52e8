// The command line of `pbo`: parsing only; every command lives in its own file.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "commands.hpp"
#include "console.hpp"
#include "stop_signal.hpp"

namespace {

using namespace pbo::tool;

constexpr char kDescription[] =
    "pbo - inspect, unpack, pack, verify, patch and restore .pbo addon archives, and make patch "
    "runners";

// Binds -q to the caller's field by reference; the parser writes it during app.parse, so the field
// must outlive that call. list has no quiet flag, and restore adds its own with different help
// text.
void AddQuiet(CLI::App& command, bool& quiet) {
  command.add_flag("-q,--quiet", quiet, "No progress bar and no summary line");
}

// Shared by pack, patch and apply, so the flag and its help text stay the same for all three.
void AddCompressAll(CLI::App& command, bool& compressAll) {
  command.add_flag("--compress-all", compressAll,
                   "Keep every compressed entry compressed; by default a file whose compressed "
                   "block would not be smaller than the file is stored");
}

// A count outside 1 to 256 is refused while parsing, so "-j 0" ends in RunTool's ParseError branch
// with kExitUsage. When -j is absent, `jobs` keeps the value its options struct starts with.
void AddJobs(CLI::App& command, unsigned& jobs) {
  command.add_option("-j,--jobs", jobs, "Threads that compress (default: one per processor)")
      ->check(CLI::Range(1u, 256u));
}

// One options struct per subcommand. Describe binds the parser to these fields and Dispatch hands
// the chosen subcommand's struct to its Run function, so the object has to stay in place from
// Describe until the command returns.
struct Commands {
  ListOptions list;
  UnpackCommandOptions unpack;
  PackCommandOptions pack;
  VerifyOptions verify;
  PatchOptions patch;
  MakePatchOptions makePatch;
  ApplyOptions apply;
  RestoreOptions restore;
};

// Only registers names, help texts and target fields; nothing is filled until app.parse runs.
// Positionals take words in the order they are added, so swapping two of them changes what a
// command line means.
void Describe(CLI::App& app, Commands& c) {
  CLI::App* list = app.add_subcommand("list", "List an archive's entries and header properties");
  list->add_option("ARCHIVE", c.list.archive, "The archive")->required();
  list->add_flag("--json", c.list.json, "One JSON document instead of a table");

  CLI::App* unpack = app.add_subcommand(
      "unpack", "Unpack an archive into a folder named after it (inside DEST, or beside it)");
  unpack->add_option("ARCHIVE", c.unpack.archive, "The archive")->required();
  unpack->add_option("DEST", c.unpack.destination, "Folder to unpack into");
  // One value per --only: in "unpack a.pbo --only *.cpp out" the word "out" is left for DEST.
  // Without allow_extra_args(false) a list option goes on taking the words after it, and "out"
  // would become a second glob.
  unpack
      ->add_option("--only", c.unpack.only,
                   "Unpack only entries matching GLOB (* ? **, letter case ignored); repeatable")
      ->allow_extra_args(false)
      ->type_name("GLOB");
  unpack->add_option("--stdout", c.unpack.stdoutEntry, "Write entry NAME to standard output")
      ->type_name("NAME");
  AddQuiet(*unpack, c.unpack.quiet);

  CLI::App* pack = app.add_subcommand(
      "pack",
      "Pack a folder into FOLDER.pbo (inside DEST, or beside it); an archive already "
      "there is kept with .bak appended");
  pack->add_option("FOLDER", c.pack.folder, "The folder to pack")->required();
  pack->add_option("DEST", c.pack.destination, "Folder for the archive, or the archive's path");
  pack->add_flag("--store", c.pack.store, "Store entries unchanged instead of compressing them");
  // The same one-value rule as --only, so that a FOLDER or DEST written after the glob is not
  // taken as another glob.
  pack->add_option("--store-only", c.pack.storeOnly,
                   "Store files matching GLOB unchanged, compress the rest; repeatable")
      ->allow_extra_args(false)
      ->type_name("GLOB");
  pack->add_option("--exclude", c.pack.excludes,
                   "Leave out files and folders matching GLOB; repeatable")
      ->allow_extra_args(false)
      ->type_name("GLOB");
  pack->add_option("--prefix", c.pack.prefix,
                   "Write a header-properties record with this prefix (a later archive format; "
                   "the library's own unpacker reads such an archive as empty)");
  pack->add_flag("--sha1", c.pack.sha1,
                 "Append a zero byte and the SHA-1 of the archive, as later archives end");
  AddCompressAll(*pack, c.pack.compressAll);
  AddJobs(*pack, c.pack.jobs);
  AddQuiet(*pack, c.pack.quiet);

  CLI::App* verify = app.add_subcommand(
      "verify", "Check checksums, block bounds, sizes, names and SHA-1 of an archive");
  verify->add_option("ARCHIVE", c.verify.archive, "The archive")->required();
  AddQuiet(*verify, c.verify.quiet);

  CLI::App* patch = app.add_subcommand(
      "patch",
      "Lay PATCHDIR's files over an archive's content and repack it compressed in "
      "place, keeping the previous archive with .bak appended");
  patch->add_option("ARCHIVE", c.patch.archive, "The archive to patch")->required();
  patch->add_option("PATCHDIR", c.patch.patchFolder, "Folder of replacement files")->required();
  // Takes one NAME each time, so ARCHIVE and PATCHDIR can also follow the option.
  patch
      ->add_option("--remove", c.patch.remove,
                   "Take entry NAME out of the archive once PATCHDIR is laid over ('/' or '\\', "
                   "letter case ignored, an absent one is no fault); repeatable")
      ->allow_extra_args(false)
      ->type_name("NAME");
  AddCompressAll(*patch, c.patch.compressAll);
  AddJobs(*patch, c.patch.jobs);
  AddQuiet(*patch, c.patch.quiet);

  CLI::App* makePatch = app.add_subcommand(
      "make-patch",
      "Make a patch runner (a Windows program players run) from a project file and the "
      "runner template");
  makePatch->add_option("PROJECT", c.makePatch.project, "The project file (TOML)")->required();
  makePatch
      ->add_option("-o,--output", c.makePatch.output,
                   "The runner to write (default: the project's name with .exe)")
      ->type_name("OUT.exe");
  makePatch
      ->add_option("--template", c.makePatch.templatePath,
                   "The runner template (default: runner.exe beside pbo)")
      ->type_name("RUNNER.exe");
  AddQuiet(*makePatch, c.makePatch.quiet);

  CLI::App* apply = app.add_subcommand(
      "apply",
      "Apply a patch runner's patch to its target archives without its windows, each "
      "archive repacked in place with the previous one kept with .bak appended");
  // PATCH is added first and takes the first word; ARCHIVE takes those that remain, at least one.
  apply->add_option("PATCH", c.apply.runner, "The patch runner (a patch .exe)")->required();
  apply->add_option("ARCHIVE", c.apply.archives, "The archives to patch, each a target of PATCH")
      ->required();
  apply->add_flag("--check", c.apply.check,
                  "Only tell, one line per archive, whether it is ready to be patched, already "
                  "patched or another version; nothing is written");
  // Plain text that nothing checks against the code: when the exit codes of RunApply, RunTool or
  // StopExitCode change, it must be changed by hand.
  apply->footer(
      "Each archive is judged before it changes: one already patched, or another version than "
      "the patch was made for (its differences named), is left as it was and the run goes on.\n"
      "Exit codes: 0 every archive patched (or ready, with --check) or already patched; 3 some "
      "archive is another version and nothing failed; 1 a failure (the run ends at it); 2 bad "
      "usage; 130/143 stopped.");
  AddCompressAll(*apply, c.apply.compressAll);
  AddJobs(*apply, c.apply.jobs);
  AddQuiet(*apply, c.apply.quiet);

  CLI::App* restore = app.add_subcommand(
      "restore",
      "Put each archive's backup (ARCHIVE.bak, kept by patch, apply and pack) back in its "
      "place once it reads back whole; the archive it replaces becomes the new .bak");
  restore->add_option("ARCHIVE", c.restore.archives, "The archives to restore, in this order")
      ->required();
  restore->add_flag("-q,--quiet", c.restore.quiet, "No line per archive restored");
}

int Dispatch(const CLI::App& app, const Commands& c) {
  // require_subcommand(1) lets a parse succeed only with exactly one subcommand, so front() has an
  // element to return.
  const std::string name = app.get_subcommands().front()->get_name();
  if (name == "list") return RunList(c.list);
  if (name == "unpack") return RunUnpack(c.unpack);
  if (name == "pack") return RunPack(c.pack);
  if (name == "verify") return RunVerify(c.verify);
  if (name == "make-patch") return RunMakePatch(c.makePatch);
  if (name == "apply") return RunApply(c.apply);
  if (name == "restore") return RunRestore(c.restore);
  // What is left is patch. A subcommand added to Describe needs its own line above, or it would
  // end up in RunPatch with patch options that were not filled in.
  return RunPatch(c.patch);
}

// Turns a parse error, or a standard exception from a command, into a message and an exit code, so
// that main still reaches CleanupFinished and the stop check.
int RunTool(int argc, char** argv) {
  try {
    CLI::App app{kDescription, "pbo"};
    app.set_version_flag("--version", std::string("pbo ") + PBO_TOOL_VERSION);
    // Running pbo with no subcommand is thereby a parse error and ends with kExitUsage.
    app.require_subcommand(1);
    // An argument that starts with '/' is a path (a Unix path given to the Windows build
    // under Wine), never an option written the Windows way. The subcommands take this
    // setting when they are added.
    app.allow_windows_style_options(false);
    Commands commands;
    Describe(app, commands);
    // Help and version requests arrive as exceptions derived from ParseError, so their handlers
    // must stand before its own; otherwise --help would print an error and return kExitUsage.
    try {
      app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
      return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
      return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
      app.exit(e);
      return kExitSuccess;
    } catch (const CLI::ParseError& e) {
      // What reaches this handler is a real usage error, such as a missing argument, an unknown
      // option or a value out of range.
      PrintError({}, std::string(e.what()) + " (see pbo --help)");
      return kExitUsage;
    }
    return Dispatch(app, commands);
  } catch (const std::bad_alloc&) {
    // bad_alloc is itself a std::exception, so its handler has to come first to give this message.
    PrintError({}, "not enough memory");
  } catch (const std::exception& e) {
    PrintError({}, std::string("unexpected failure: ") + e.what());
  }
  // Reached only from the two handlers above; the paths through the try block return on their own.
  return kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
  // First of all, so that a stop is never the system's default (ending the process where
  // it stands, temporary files and partial archives left behind).
  InstallStopHandlers();
  const int code = RunTool(argc, argv);
  // Every command has rolled back and removed its temporary files by now.
  CleanupFinished();
  // Once a stop was requested, `code` is dropped, even when it is kExitSuccess, and StopExitCode()
  // decides instead.
  if (!StopRequested()) return code;
  // A stop that came after the work was done, or during a command with nothing to undo.
  if (!StopReported()) PrintError({}, "interrupted");
  return StopExitCode();
}
