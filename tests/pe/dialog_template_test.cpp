#include "pe/dialog_template.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "res_file.hpp"
#include "windres.hpp"

namespace pbo::pe {
namespace {

using testing::Bytes;

// The templates are the resource compiler's own (dialog_samples.rc, compiled by the
// build), so the reader and the writer are checked against bytes they did not make.
struct Sample {
  std::string name;
  Bytes bytes;
};

// In the compiled file's order: EXTENDED, INFO_WINDOW, MAIN_WINDOW.
std::vector<Sample> CompiledSamples() {
  const std::string path = PBO_TEST_DIALOG_SAMPLES;
  if (path.empty()) return {};
  const auto file = testing::ReadFileBytes(path);
  if (!file) return {};
  const auto resources = testing::ReadResFile(*file);
  if (!resources) return {};
  std::vector<Sample> samples;
  for (const Resource& dialog : testing::OfType(*resources, kTypeDialog)) {
    samples.push_back({dialog.name.Describe(), dialog.data});
  }
  return samples;
}

// Skips where the build had no resource compiler to make the samples.
class CompiledDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    samples = CompiledSamples();
    if (samples.empty()) {
      GTEST_SKIP() << "no compiled dialog samples (no resource compiler)";
    }
    ASSERT_EQ(samples.size(), 3u);
  }
  std::vector<Sample> samples;
};

std::optional<DialogTemplate> ReadOrFail(std::span<const std::uint8_t> bytes) {
  std::string error;
  auto dialog = DialogTemplate::Read(bytes, error);
  EXPECT_TRUE(dialog.has_value()) << error;
  return dialog;
}

// What a reader sees of a template: its caption and each control's id and text.
struct Seen {
  std::u16string caption;
  std::vector<std::pair<std::uint32_t, std::optional<std::u16string>>> controls;
  bool operator==(const Seen&) const = default;
};

Seen SeenOf(const DialogTemplate& dialog) {
  Seen seen{dialog.caption(), {}};
  for (std::size_t i = 0; i < dialog.controlCount(); ++i) {
    seen.controls.emplace_back(dialog.controlId(i), dialog.controlText(i));
  }
  return seen;
}

TEST_F(CompiledDialog, CompiledTemplatesAreReadAndWrittenBackByteForByte) {
  const std::u16string captions[] = {u"Extended", u"Information", u"Torvik patch"};
  const std::size_t counts[] = {3, 4, 6};
  for (std::size_t i = 0; i < samples.size(); ++i) {
    SCOPED_TRACE(samples[i].name);
    const auto dialog = ReadOrFail(samples[i].bytes);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->Write(), samples[i].bytes);
    EXPECT_EQ(dialog->caption(), captions[i]);
    EXPECT_EQ(dialog->controlCount(), counts[i]);
  }
  const auto extended = ReadOrFail(samples[0].bytes);
  ASSERT_TRUE(extended);
  EXPECT_EQ(extended->controlId(1), 300000u);
  EXPECT_EQ(extended->controlText(1), u"y");
  EXPECT_EQ(extended->controlText(2), u"z");  // after creation data of an odd length
  const auto info = ReadOrFail(samples[1].bytes);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->controlId(2), 0xFFFFu);
  EXPECT_EQ(info->controlText(2), u"Made with care");
  EXPECT_EQ(info->controlText(3), u"Thanks");
  const auto main = ReadOrFail(samples[2].bytes);
  ASSERT_TRUE(main);
  EXPECT_FALSE(main->controlText(1).has_value());  // the banner's bitmap ordinal
  EXPECT_EQ(main->controlText(5), u"Apply patch");
}

// Whatever the reader takes, an unchanged template is written back as it came: every byte
// changed in turn (a style, a position, an alignment gap, creation data) and bytes after the
// last control stay.
TEST_F(CompiledDialog, EveryByteOfAnUnchangedTemplateIsKept) {
  for (const Sample& sample : samples) {
    for (std::size_t at = 0; at < sample.bytes.size(); ++at) {
      Bytes changed = sample.bytes;
      changed[at] ^= 0x5A;
      std::string error;
      const auto dialog = DialogTemplate::Read(changed, error);
      if (dialog) {
        EXPECT_EQ(dialog->Write(), changed) << sample.name << ", byte " << at;
      }
    }
    Bytes withTail = sample.bytes;
    withTail.insert(withTail.end(), {0, 0, 0x5A});
    const auto dialog = ReadOrFail(withTail);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->Write(), withTail) << sample.name;
  }
}

// Captions and texts of every length modulo 4 move the controls after them across the
// alignment boundaries.
const std::u16string kTexts[] = {
    u"", u"a", u"ab", u"abc", u"Patch f\u00fcr Torvik", u"\u65e5\u672c"};

TEST_F(CompiledDialog, SetCaptionChangesOnlyTheCaption) {
  for (const Sample& sample : samples) {
    const auto original = ReadOrFail(sample.bytes);
    ASSERT_TRUE(original);
    for (const std::u16string& caption : kTexts) {
      SCOPED_TRACE(sample.name + ", caption of " + std::to_string(caption.size()));
      auto dialog = *original;
      dialog.SetCaption(caption);
      const auto reread = ReadOrFail(dialog.Write());
      ASSERT_TRUE(reread);
      Seen expected = SeenOf(*original);
      expected.caption = caption;
      EXPECT_EQ(SeenOf(*reread), expected);
      // Everything but the caption was kept: the old caption gives the compiler's bytes.
      auto undone = *reread;
      undone.SetCaption(original->caption());
      EXPECT_EQ(undone.Write(), sample.bytes);
    }
  }
}

TEST_F(CompiledDialog, SetControlTextChangesOnlyThatText) {
  for (const Sample& sample : samples) {
    const auto original = ReadOrFail(sample.bytes);
    ASSERT_TRUE(original);
    for (std::size_t index = 0; index < original->controlCount(); ++index) {
      const std::uint32_t id = original->controlId(index);
      for (const std::u16string& text : kTexts) {
        SCOPED_TRACE(sample.name + ", control " + std::to_string(index) + ", text of " +
                     std::to_string(text.size()));
        auto dialog = *original;
        ASSERT_TRUE(dialog.SetControlText(id, text));
        const auto reread = ReadOrFail(dialog.Write());
        ASSERT_TRUE(reread);
        Seen expected = SeenOf(*original);
        // The first control with the id, which is this one unless an earlier one shares it.
        for (auto& [controlId, controlText] : expected.controls) {
          if (controlId == id) {
            controlText = text;
            break;
          }
        }
        EXPECT_EQ(SeenOf(*reread), expected);
        const auto before = original->controlText(index);
        if (before && expected.controls[index].second == text) {
          auto undone = *reread;
          ASSERT_TRUE(undone.SetControlText(id, *before));
          EXPECT_EQ(undone.Write(), sample.bytes);
        }
      }
    }
  }
}

TEST_F(CompiledDialog, SetControlTextFindsTheFirstControlWithTheId) {
  auto dialog = ReadOrFail(samples[1].bytes);  // two statics with id -1
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(dialog->SetControlText(0xFFFF, u"first"));
  EXPECT_EQ(dialog->controlText(2), u"first");
  EXPECT_EQ(dialog->controlText(3), u"Thanks");
  auto untouched = ReadOrFail(samples[1].bytes);
  ASSERT_TRUE(untouched);
  EXPECT_FALSE(untouched->SetControlText(4242, u"none"));
  EXPECT_EQ(untouched->Write(), samples[1].bytes);
}

// Only a static control showing text takes SS_NOPREFIX: the same bit is BS_ICON on a
// button, and on a picture static it would change nothing the user reads. Every other
// byte of the template stays as it was.
TEST_F(CompiledDialog, ShowTextAsWrittenMarksOnlyTextStatics) {
  struct Row {
    std::size_t sample;  // in the compiled file's order: EXTENDED, INFO_WINDOW, MAIN_WINDOW
    std::uint32_t id;
    bool marked;
  };
  const Row rows[] = {
      {2, 1004, true},    // SS_LEFT, "static" by ordinal
      {2, 1005, true},    // SS_RIGHT
      {1, 0xFFFF, true},  // SS_CENTER | SS_NOTIFY, the first of two with this id
      {0, 4, true},       // extended form
      {2, 1002, false},   // SS_BITMAP
      {2, 1007, false},   // a push button
      {0, 3, false},      // an edit control
      {2, 4242, false},   // no such control
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "sample " << row.sample << ", id " << row.id);
    auto dialog = ReadOrFail(samples[row.sample].bytes);
    ASSERT_TRUE(dialog);
    std::vector<std::uint32_t> before;
    for (std::size_t i = 0; i < dialog->controlCount(); ++i)
      before.push_back(dialog->controlStyle(i));
    EXPECT_EQ(dialog->ShowTextAsWritten(row.id), row.marked);
    auto again = ReadOrFail(dialog->Write());
    ASSERT_TRUE(again);
    bool first = true;
    for (std::size_t i = 0; i < again->controlCount(); ++i) {
      const bool target = row.marked && first && again->controlId(i) == row.id;
      if (target) first = false;
      EXPECT_EQ(again->controlStyle(i), target ? (before[i] | 0x80u) : before[i]) << i;
    }
    EXPECT_EQ(SeenOf(*again), SeenOf(*ReadOrFail(samples[row.sample].bytes)));
    if (!row.marked) {
      EXPECT_EQ(dialog->Write(), samples[row.sample].bytes);
    }
  }
}

TEST_F(CompiledDialog, TextsAreStoredAsTheTemplateCanHoldThem) {
  auto dialog = ReadOrFail(samples[2].bytes);
  ASSERT_TRUE(dialog);
  // A zero unit would end the string early: the text ends there.
  dialog->SetCaption(std::u16string(u"before\0after", 12));
  EXPECT_EQ(dialog->caption(), u"before");
  // A string field starting with U+FFFF would read back as an ordinal.
  ASSERT_TRUE(dialog->SetControlText(1007, u"\uFFFFx"));
  const auto reread = ReadOrFail(dialog->Write());
  ASSERT_TRUE(reread);
  EXPECT_EQ(reread->caption(), u"before");
  EXPECT_EQ(reread->controlText(5), u"\uFFFDx");
}

TEST_F(CompiledDialog, RefusesEveryTruncation) {
  for (const Sample& sample : samples) {
    for (std::size_t size = 0; size < sample.bytes.size(); ++size) {
      std::string error;
      const auto dialog = DialogTemplate::Read(std::span(sample.bytes).first(size), error);
      EXPECT_FALSE(dialog.has_value()) << sample.name << " cut to " << size;
      if (!dialog) {
        EXPECT_FALSE(error.empty());
      }
    }
  }
}

TEST_F(CompiledDialog, RefusesMalformedTemplates) {
  const auto patched = [](Bytes bytes, auto change) {
    change(bytes);
    return bytes;
  };
  const Bytes& extended = samples[0].bytes;
  const Bytes& main = samples[2].bytes;  // plain form, six controls, the last without data
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"extended form of version 2", patched(extended, [](Bytes& b) { b[0] = 2; })},
      {"more controls than bytes", patched(main, [](Bytes& b) { b[8] = 0xFF, b[9] = 0xFF; })},
      {"one control more than written", patched(main, [](Bytes& b) { b[8] = 7; })},
      // Plain form, no font, no controls: the caption "c" without its terminating zero.
      {"caption without its end",
       Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'c', 0}},
      {"menu ordinal cut", Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}},
      // The last control has no creation data: its size word is the template's end.
      {"creation data past the end", patched(main, [](Bytes& b) { b[b.size() - 2] = 0x10; })},
      {"empty", Bytes{}},
  };
  for (const auto& [name, bytes] : cases) {
    std::string error;
    EXPECT_FALSE(DialogTemplate::Read(bytes, error).has_value()) << name;
    EXPECT_FALSE(error.empty()) << name;
  }
}

TEST(DialogTemplate, EditedTemplatesAreReadByTheResourceCompiler) {
  testing::Windres windres;
  if (!windres.available()) {
    GTEST_SKIP() << "no resource compiler";
  }
  // The dialogs in the order of the compiled file, each with its new caption: plain
  // ASCII, Latin-1 and beyond.
  const std::u16string captions[] = {u"Patch f\u00fcr Torvik", u"About the Torvik patch",
                                     u"Torvik \u2013 Patch f\u00fcr 1.2"};
  ASSERT_FALSE(std::string(PBO_TEST_DIALOG_SAMPLES).empty());
  const auto res = testing::ReadFileBytes(PBO_TEST_DIALOG_SAMPLES);
  ASSERT_TRUE(res);
  auto resources = testing::ReadResFile(*res);
  ASSERT_TRUE(resources);
  std::size_t index = 0;
  for (Resource& resource : *resources) {
    if (resource.type != ResourceId::Number(kTypeDialog)) {
      continue;
    }
    auto dialog = ReadOrFail(resource.data);
    ASSERT_TRUE(dialog);
    dialog->SetCaption(captions[index++]);
    dialog->SetControlText(1007, u"Install now");
    dialog->SetControlText(3, u"Edited");
    resource.data = dialog->Write();
  }
  ASSERT_EQ(index, 3u);
  const auto script = windres.Decompile(testing::WriteResFile(*resources));
  ASSERT_TRUE(script);
  EXPECT_NE(script->find("\"About the Torvik patch\""), std::string::npos) << *script;
  EXPECT_NE(script->find("\"Install now\""), std::string::npos) << *script;
  EXPECT_NE(script->find("\"Edited\""), std::string::npos) << *script;
  EXPECT_EQ(script->find("\"Torvik patch\""), std::string::npos) << *script;
  // The compiler writes the other captions' letters beyond ASCII as escapes of its own:
  // compiled again, the script must give every caption and text back.
  const auto again = windres.Compile(*script);
  ASSERT_TRUE(again) << *script;
  const auto reread = testing::ReadResFile(*again);
  ASSERT_TRUE(reread);
  const auto dialogs = testing::OfType(*reread, kTypeDialog);
  ASSERT_EQ(dialogs.size(), 3u);
  std::vector<DialogTemplate> read;
  for (std::size_t i = 0; i < dialogs.size(); ++i) {
    auto dialog = ReadOrFail(dialogs[i].data);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->caption(), captions[i]) << i;
    read.push_back(*dialog);
  }
  EXPECT_EQ(read[0].controlText(0), u"Edited");
  EXPECT_EQ(read[0].controlText(1), u"y");
  EXPECT_EQ(read[2].controlText(5), u"Install now");
  EXPECT_EQ(read[2].controlText(3), u"Status: Idle");
}

}  // namespace
}  // namespace pbo::pe
