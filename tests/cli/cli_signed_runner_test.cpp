// Signed runners: a signature appended to a made runner is read past by `pbo apply` (and
// reported as present, never as valid), while a certificate table anywhere else is
// refused; `make-patch` refuses a signed template, whose signature editing would break.
// The runners are made from the synthetic template, so no Windows build is needed.

#include <gtest/gtest.h>

#include <string>

#include "maker/runner_payload.hpp"
#include "signed_runner_support.hpp"
#include "synthetic_image.hpp"
#include "tool_test_support.hpp"

namespace pbo::tooltest {
namespace {

using SignedRunnerTest = SyntheticRunnerTest;

// A certificate table as a signing tool lays it out: its length, revision 2.0, type
// "PKCS#7 signed data", then bytes that stand for the signature (never read).
Bytes CertificateEntry(std::uint32_t length) {
  Bytes entry(length, 0x5A);
  testdata::PutLe32(entry, 0, length);
  entry[4] = 0x00;
  entry[5] = 0x02;
  entry[6] = 0x02;
  entry[7] = 0x00;
  return entry;
}

struct TableCase {
  const char* what;
  // Bytes appended to the runner, and the certificate directory (file offset and size)
  // relative to the runner's length `n`.
  std::uint32_t padding;   // zero bytes before the entry
  std::uint32_t entry;     // the entry's length
  std::uint32_t trailing;  // zero bytes after it
  bool fromEnd;            // the directory's offset is n + offset, else offset itself
  std::int64_t offset;
  std::uint32_t size;
  const char* refusal;  // nullptr: accepted
};

const TableCase kTables[] = {
    {"after the last section", 0, 16, 0, true, 0, 16, nullptr},
    {"a larger signature", 0, 4096, 0, true, 0, 4096, nullptr},
    {"overlapping the last section", 0, 16, 0, true, -512, 16 + 512,
     "certificate table overlaps the sections or the headers"},
    {"in the headers", 0, 16, 0, false, 0x40, 16,
     "certificate table overlaps the sections or the headers"},
    {"past the end", 0, 16, 0, true, 0, 32, "certificate table runs past the end of the file"},
    {"misaligned", 4, 16, 0, true, 4, 16, "certificate table not on an 8-byte boundary"},
    {"size 0 with an offset", 0, 16, 0, true, 0, 0,
     "certificate table with a file offset but no size"},
    {"offset 0 with a size", 0, 16, 0, false, 0, 16,
     "certificate table with a size but no file offset"},
    {"data after the table", 0, 16, 16, true, 0, 16,
     "data after the last section besides the certificate table (an overlay)"},
    {"an overlay before the table", 16, 16, 0, true, 16, 16,
     "data after the last section besides the certificate table (an overlay)"},
};

TEST_F(SignedRunnerTest, ACertificateTableIsReadPastOnlyWhereASignatureLies) {
  std::string error;
  const std::optional<maker::RunnerPayload> unsigned_ = maker::ReadRunner(runner, error);
  ASSERT_TRUE(unsigned_.has_value()) << error;
  EXPECT_FALSE(unsigned_->signaturePresent);
  ASSERT_EQ(runner.size() % 8, 0u);  // sections end on the file alignment
  const std::int64_t n = static_cast<std::int64_t>(runner.size());
  for (const TableCase& row : kTables) {
    SCOPED_TRACE(row.what);
    Bytes file = runner;
    file.resize(file.size() + row.padding);
    const Bytes entry = CertificateEntry(row.entry);
    file.insert(file.end(), entry.begin(), entry.end());
    file.resize(file.size() + row.trailing);
    const std::int64_t offset = row.fromEnd ? n + row.offset : row.offset;
    SetCertificateDirectory(file, static_cast<std::uint32_t>(offset), row.size);

    error.clear();
    for (const bool inPlace : {false, true}) {
      const std::optional<maker::RunnerPayload> read = maker::ReadRunner(file, error, inPlace);
      if (row.refusal == nullptr) {
        ASSERT_TRUE(read.has_value()) << error;
        EXPECT_TRUE(read->signaturePresent);
        ASSERT_EQ(read->files.size(), unsigned_->files.size());
        for (std::size_t i = 0; i < read->files.size(); ++i) {
          EXPECT_EQ(read->files[i].relativePath, unsigned_->files[i].relativePath);
          EXPECT_TRUE(Bytes(read->files[i].bytes().begin(), read->files[i].bytes().end()) ==
                      unsigned_->files[i].content);
        }
        EXPECT_EQ(read->credit, unsigned_->credit);
      } else {
        EXPECT_FALSE(read.has_value());
        EXPECT_EQ(error, std::string("not a program file of a patch runner: ") + row.refusal);
      }
    }
  }
}

// The table's own refusals must not hide the editor's: a template with the accepted
// signature is still refused by make-patch, since a change would break the signature.
TEST_F(SignedRunnerTest, MakePatchRefusesASignedTemplate) {
  Bytes signedTemplate = ReadBytes(dir() / "template.exe");
  const std::uint32_t at = static_cast<std::uint32_t>(signedTemplate.size());
  const Bytes entry = CertificateEntry(16);
  signedTemplate.insert(signedTemplate.end(), entry.begin(), entry.end());
  SetCertificateDirectory(signedTemplate, at, 16);
  WriteBytes(dir() / "signed-template.exe", signedTemplate);
  const ToolRun run = Run({"make-patch", "-q", "project/project.toml", "-o", "again.exe",
                           "--template", "signed-template.exe"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("signed-template.exe: not a program file this tool can edit: signed: "
                         "sign the result afterwards instead"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(dir() / "again.exe"));
}

// `apply` and `apply --check` say that the runner is signed, and only that; an unsigned
// runner's lines are as they were.
TEST_F(SignedRunnerTest, ApplySaysASignatureIsPresentNotVerified) {
  Bytes file = runner;
  const Bytes entry = CertificateEntry(24);
  file.insert(file.end(), entry.begin(), entry.end());
  SetCertificateDirectory(file, static_cast<std::uint32_t>(runner.size()), 24);
  WriteBytes(dir() / "signed.exe", file);
  ASSERT_NO_FATAL_FAILURE(PackTargets());

  ToolRun run = Run({"apply", "--check", "patch.exe", "game/Torvik.pbo"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out.find("signature"), std::string::npos) << run.out;
  run = Run({"apply", "--check", "signed.exe", "game/Torvik.pbo"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "signed.exe: signature: present, not verified\n"
            "game/Torvik.pbo: ready to be patched\n");
  run = Run({"apply", "signed.exe", "game/Torvik.pbo", "game/Brenna.pbo"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out.rfind("signed.exe: signature: present, not verified\n", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("game/Torvik.pbo: patched"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace pbo::tooltest
