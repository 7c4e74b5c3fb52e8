// The texts a project gives show in the runner's windows as written: an '&' in the
// credit line is not taken as a mnemonic marker, even in a runner made from a template
// whose credit control lacks the style that says so (the synthetic template's statics
// have none).

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "maker/runner_resources.hpp"
#include "pe/dialog_template.hpp"
#include "pe/image.hpp"
#include "signed_runner_support.hpp"

namespace pbo::tooltest {
namespace {

using TextsAsWrittenTest = SyntheticRunnerTest;

constexpr std::uint32_t kNoPrefix = 0x80;  // SS_NOPREFIX

TEST_F(TextsAsWrittenTest, TheCreditLineKeepsItsAmpersand) {
  project.credit = "A & B";
  project.WriteTo(dir() / "project");
  const ToolRun made = Run(
      {"make-patch", "-q", "project/project.toml", "-o", "amp.exe", "--template", "template.exe"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  std::string error;
  const std::optional<pe::Image> image = pe::Image::Read(ReadBytes(dir() / "amp.exe"), error);
  ASSERT_TRUE(image.has_value()) << error;
  const pe::Resource* info = image->resources().Find(pe::ResourceId::Number(pe::kTypeDialog),
                                                     pe::ResourceId::Name(maker::kInfoWindow));
  ASSERT_NE(info, nullptr);
  const std::optional<pe::DialogTemplate> dialog = pe::DialogTemplate::Read(info->data, error);
  ASSERT_TRUE(dialog.has_value()) << error;
  std::size_t seen = 0;
  for (std::size_t i = 0; i < dialog->controlCount(); ++i) {
    if (dialog->controlId(i) == maker::kCreditControl) {
      ++seen;
      EXPECT_EQ(dialog->controlText(i), u"A & B");
      EXPECT_EQ(dialog->controlStyle(i) & kNoPrefix, kNoPrefix);
    } else {
      // The template's other controls keep their style.
      EXPECT_EQ(dialog->controlStyle(i) & kNoPrefix, 0u) << dialog->controlId(i);
    }
  }
  EXPECT_EQ(seen, 1u);
}

}  // namespace
}  // namespace pbo::tooltest
