#include "pe/dialog_template.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pe/byte_reader.hpp"
#include "res_file.hpp"
#include "windres.hpp"

namespace pbo::pe {
namespace {

using testing::Bytes;

// A template built field by field, as the format lays it out, independently of the reader.
struct Field {
  bool ordinal = false;
  std::uint16_t number = 0;
  std::u16string text;
};
Field Ordinal(std::uint16_t number) {
  return Field{true, number, {}};
}
Field Text(std::u16string text) {
  return Field{false, 0, std::move(text)};
}

struct ControlSpec {
  std::uint32_t helpId = 0;
  std::uint32_t exStyle = 0;
  std::uint32_t style = 0x50000000;
  std::int16_t x = 1, y = 2, cx = 3, cy = 4;
  std::uint32_t id = 0;
  Field windowClass;
  Field text;
  Bytes creationData;
};

struct DialogSpec {
  bool extended = false;
  std::uint32_t helpId = 0;
  std::uint32_t exStyle = 0;
  std::uint32_t style = 0;
  std::int16_t x = 0, y = 0, cx = 260, cy = 155;
  Field menu;
  Field windowClass;
  std::u16string caption;
  std::uint16_t pointSize = 8, weight = 0;
  std::uint8_t italic = 0, charset = 0;
  std::u16string typeface;
  std::vector<ControlSpec> controls;
  std::uint8_t alignmentByte = 0;  // what fills the gaps before controls
};

constexpr std::uint32_t kSetFont = 0x40;

void PutField(Bytes& out, const Field& field) {
  if (field.ordinal) {
    PutU16(out, 0xFFFF);
    PutU16(out, field.number);
  } else {
    PutString16(out, field.text);
  }
}

Bytes Build(const DialogSpec& spec) {
  Bytes out;
  if (spec.extended) {
    PutU16(out, 1);
    PutU16(out, 0xFFFF);
    PutU32(out, spec.helpId);
    PutU32(out, spec.exStyle);
    PutU32(out, spec.style);
  } else {
    PutU32(out, spec.style);
    PutU32(out, spec.exStyle);
  }
  PutU16(out, static_cast<std::uint16_t>(spec.controls.size()));
  for (const std::int16_t v : {spec.x, spec.y, spec.cx, spec.cy}) {
    PutU16(out, static_cast<std::uint16_t>(v));
  }
  PutField(out, spec.menu);
  PutField(out, spec.windowClass);
  PutString16(out, spec.caption);
  if (spec.style & kSetFont) {
    PutU16(out, spec.pointSize);
    if (spec.extended) {
      PutU16(out, spec.weight);
      PutU8(out, spec.italic);
      PutU8(out, spec.charset);
    }
    PutString16(out, spec.typeface);
  }
  for (const ControlSpec& control : spec.controls) {
    while (out.size() % 4 != 0) {
      out.push_back(spec.alignmentByte);
    }
    if (spec.extended) {
      PutU32(out, control.helpId);
      PutU32(out, control.exStyle);
      PutU32(out, control.style);
    } else {
      PutU32(out, control.style);
      PutU32(out, control.exStyle);
    }
    for (const std::int16_t v : {control.x, control.y, control.cx, control.cy}) {
      PutU16(out, static_cast<std::uint16_t>(v));
    }
    if (spec.extended) {
      PutU32(out, control.id);
    } else {
      PutU16(out, static_cast<std::uint16_t>(control.id));
    }
    PutField(out, control.windowClass);
    PutField(out, control.text);
    PutU16(out, static_cast<std::uint16_t>(control.creationData.size()));
    PutBytes(out, control.creationData);
  }
  return out;
}

// The runner's main window in the plain form: a menu given by ordinal, controls with
// class ordinals and names, a bitmap ordinal as text, an id of -1 and creation data of an
// odd length, so the next control needs alignment.
DialogSpec PlainRunnerDialog() {
  DialogSpec spec;
  spec.style = 0x90C800C0u | kSetFont;
  spec.menu = Ordinal(7);
  spec.caption = u"Torvik patch";
  spec.typeface = u"MS Sans Serif";
  spec.controls = {
      {0, 0, 0x50000007, 6, 2, 248, 129, 1001, Ordinal(0x80), Text(u""), {}},
      {0, 0, 0x5082000E, 12, 12, 235, 86, 1002, Ordinal(0x82), Ordinal(101), {}},
      {0, 0, 0x50000000, 12, 101, 236, 11, 1003, Text(u"msctls_progress32"), Text(u""), {9, 8, 7}},
      {0, 0, 0x50020000, 12, 118, 150, 8, 0xFFFF, Ordinal(0x82), Text(u"Status: Idle"), {}},
      {0, 0, 0x50010000, 130, 136, 124, 14, 1007, Text(u"button"), Text(u"Apply patch"), {}},
  };
  return spec;
}

// The extended form: help ids, a font with weight, italic and charset, a class given by
// name, 32-bit control ids and creation data.
DialogSpec ExtendedDialog() {
  DialogSpec spec;
  spec.extended = true;
  spec.helpId = 77;
  spec.exStyle = 0x00010000;
  spec.style = 0x80C80048u;
  spec.windowClass = Text(u"TorvikDialog");
  spec.caption = u"Information";
  spec.pointSize = 9;
  spec.weight = 700;
  spec.italic = 1;
  spec.charset = 204;
  spec.typeface = u"Tahoma";
  spec.controls = {
      {5, 0x200, 0x50010000, 95, 133, 60, 14, 1, Ordinal(0x80), Text(u"OK"), {}},
      {0,
       0,
       0x50000000,
       7,
       6,
       236,
       96,
       300000,
       Text(u"TAboutScroller"),
       Text(u"x"),
       {1, 2, 3, 4, 5}},
      {0, 0, 0x50000001, 0, 105, 250, 8, 0xFFFFFFFF, Ordinal(0x82), Text(u"Credits"), {}},
  };
  return spec;
}

// Without a font, no menu and no controls: the smallest template.
DialogSpec BareDialog() {
  DialogSpec spec;
  spec.caption = u"c";
  return spec;
}

std::optional<DialogTemplate> ReadOrFail(const Bytes& bytes) {
  std::string error;
  auto dialog = DialogTemplate::Read(bytes, error);
  EXPECT_TRUE(dialog.has_value()) << error;
  return dialog;
}

struct NamedSpec {
  const char* name;
  DialogSpec spec;
};

std::vector<NamedSpec> Specs() {
  return {{"plain", PlainRunnerDialog()}, {"extended", ExtendedDialog()}, {"bare", BareDialog()}};
}

TEST(DialogTemplate, ReadsTheCaptionAndTheControlsOfBothForms) {
  for (const auto& [name, spec] : Specs()) {
    SCOPED_TRACE(name);
    const auto dialog = ReadOrFail(Build(spec));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->caption(), spec.caption);
    ASSERT_EQ(dialog->controlCount(), spec.controls.size());
    for (std::size_t i = 0; i < spec.controls.size(); ++i) {
      const ControlSpec& control = spec.controls[i];
      EXPECT_EQ(dialog->controlId(i), control.id);
      if (control.text.ordinal) {
        EXPECT_FALSE(dialog->controlText(i).has_value());
      } else {
        EXPECT_EQ(dialog->controlText(i), control.text.text);
      }
    }
  }
}

TEST(DialogTemplate, WritesAnUnchangedTemplateByteForByte) {
  for (const auto& [name, spec] : Specs()) {
    SCOPED_TRACE(name);
    const Bytes bytes = Build(spec);
    const auto dialog = ReadOrFail(bytes);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->Write(), bytes);
  }
  // Alignment gaps that are not zero, and bytes after the last control, stay too.
  DialogSpec gaps = PlainRunnerDialog();
  gaps.alignmentByte = 0xCC;
  const Bytes gapBytes = Build(gaps);
  const auto withGaps = ReadOrFail(gapBytes);
  ASSERT_TRUE(withGaps);
  EXPECT_EQ(withGaps->Write(), gapBytes);
  Bytes withTail = Build(PlainRunnerDialog());
  withTail.insert(withTail.end(), {0, 0, 0x5A});
  const auto dialog = ReadOrFail(withTail);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->Write(), withTail);
}

// Captions and texts of every length modulo 4 move the controls after them across the
// alignment boundaries; the result must be what a template built with the new text is.
const std::u16string kTexts[] = {
    u"", u"a", u"ab", u"abc", u"Patch f\u00fcr Torvik", u"\u65e5\u672c"};

TEST(DialogTemplate, SetCaptionChangesOnlyTheCaption) {
  for (const auto& [name, spec] : Specs()) {
    for (const std::u16string& caption : kTexts) {
      SCOPED_TRACE(std::string(name) + ", caption of " + std::to_string(caption.size()));
      auto dialog = ReadOrFail(Build(spec));
      ASSERT_TRUE(dialog);
      dialog->SetCaption(caption);
      DialogSpec expected = spec;
      expected.caption = caption;
      EXPECT_EQ(dialog->Write(), Build(expected));
      EXPECT_EQ(dialog->caption(), caption);
    }
  }
}

TEST(DialogTemplate, SetControlTextChangesOnlyThatText) {
  for (const auto& [name, spec] : Specs()) {
    for (const ControlSpec& target : spec.controls) {
      for (const std::u16string& text : kTexts) {
        SCOPED_TRACE(std::string(name) + ", control " + std::to_string(target.id));
        auto dialog = ReadOrFail(Build(spec));
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(dialog->SetControlText(target.id, text));
        DialogSpec expected = spec;
        for (ControlSpec& control : expected.controls) {
          if (control.id == target.id) {
            control.text = Text(text);
            break;
          }
        }
        const auto written = ReadOrFail(dialog->Write());
        ASSERT_TRUE(written);
        EXPECT_EQ(dialog->Write(), Build(expected));
        for (std::size_t i = 0; i < expected.controls.size(); ++i) {
          EXPECT_EQ(written->controlText(i), dialog->controlText(i));
        }
      }
    }
  }
}

TEST(DialogTemplate, SetControlTextFindsTheFirstControlWithTheId) {
  DialogSpec spec = PlainRunnerDialog();
  spec.controls.push_back(spec.controls[3]);  // a second control with id -1
  auto dialog = ReadOrFail(Build(spec));
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(dialog->SetControlText(0xFFFF, u"first"));
  EXPECT_EQ(dialog->controlText(3), u"first");
  EXPECT_EQ(dialog->controlText(5), u"Status: Idle");
  EXPECT_FALSE(dialog->SetControlText(4242, u"none"));
  EXPECT_EQ(dialog->Write(), Build([&] {
              DialogSpec expected = spec;
              expected.controls[3].text = Text(u"first");
              return expected;
            }()));
}

TEST(DialogTemplate, TextsAreStoredAsTheTemplateCanHoldThem) {
  auto dialog = ReadOrFail(Build(PlainRunnerDialog()));
  ASSERT_TRUE(dialog);
  // A zero unit would end the string early: the text ends there.
  dialog->SetCaption(std::u16string(u"before\0after", 12));
  EXPECT_EQ(dialog->caption(), u"before");
  // A string field starting with U+FFFF would read back as an ordinal.
  ASSERT_TRUE(dialog->SetControlText(1007, u"\uFFFFx"));
  const auto reread = ReadOrFail(dialog->Write());
  ASSERT_TRUE(reread);
  EXPECT_EQ(reread->caption(), u"before");
  EXPECT_EQ(reread->controlText(4), u"\uFFFDx");
}

TEST(DialogTemplate, RefusesEveryTruncation) {
  for (const auto& [name, spec] : Specs()) {
    const Bytes bytes = Build(spec);
    for (std::size_t size = 0; size < bytes.size(); ++size) {
      std::string error;
      const auto dialog = DialogTemplate::Read(std::span(bytes).first(size), error);
      EXPECT_FALSE(dialog.has_value()) << name << " cut to " << size;
      if (!dialog) {
        EXPECT_FALSE(error.empty());
      }
    }
  }
}

TEST(DialogTemplate, RefusesMalformedTemplates) {
  const auto patched = [](DialogSpec spec, auto change) {
    Bytes bytes = Build(spec);
    change(bytes);
    return bytes;
  };
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"extended form of version 2", patched(ExtendedDialog(), [](Bytes& b) { b[0] = 2; })},
      {"more controls than bytes",
       patched(PlainRunnerDialog(), [](Bytes& b) { b[8] = 0xFF, b[9] = 0xFF; })},
      {"one control more than written", patched(PlainRunnerDialog(), [](Bytes& b) { b[8] = 6; })},
      {"caption without its end",
       [] {
         DialogSpec spec = BareDialog();
         Bytes b = Build(spec);
         b.resize(b.size() - 2);  // drop the terminating zero of the caption
         return b;
       }()},
      {"menu ordinal cut", Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}},
      {"creation data past the end", patched(ExtendedDialog(),
                                             [](Bytes& b) {
                                               // The last control has no creation data: its size
                                               // word is the template's end.
                                               b[b.size() - 2] = 0x10;
                                             })},
      {"empty", Bytes{}},
  };
  for (const auto& [name, bytes] : cases) {
    std::string error;
    EXPECT_FALSE(DialogTemplate::Read(bytes, error).has_value()) << name;
    EXPECT_FALSE(error.empty()) << name;
  }
}

// Compiled by the resource compiler: the runner's windows in the plain form and one in the
// extended form.
constexpr char kScript[] = R"(#include <windows.h>
LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US
MAIN_WINDOW DIALOG 0, 0, 260, 155
STYLE WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_CENTER | DS_SETFONT
CAPTION "Torvik patch"
FONT 8, "MS Sans Serif"
BEGIN
  CONTROL "", 1001, "button", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 6, 2, 248, 129
  CONTROL 101, 1002, "static", WS_CHILD | WS_VISIBLE | SS_BITMAP | WS_BORDER | WS_GROUP, 12, 12, 235, 86
  CONTROL "", 1003, "msctls_progress32", WS_CHILD | WS_VISIBLE, 12, 101, 236, 11
  CONTROL "Status: Idle", 1004, "static", WS_CHILD | WS_VISIBLE | SS_LEFT | WS_GROUP, 12, 118, 150, 8
  CONTROL "0 %", 1005, "static", WS_CHILD | WS_VISIBLE | SS_RIGHT | WS_GROUP, 215, 118, 32, 8
  CONTROL "Apply patch", 1007, "button", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 130, 136, 124, 14
END
INFO_WINDOW DIALOG 0, 0, 250, 150
STYLE WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_CENTER | DS_SETFONT
CAPTION "Information"
FONT 8, "MS Sans Serif"
BEGIN
  CONTROL "OK", 1101, "button", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 95, 133, 60, 14
  CONTROL "", 1102, "TAboutScroller", WS_CHILD | WS_VISIBLE, 7, 6, 236, 96
  CONTROL "Made with care", -1, "static", WS_CHILD | WS_VISIBLE | SS_CENTER | SS_NOTIFY | WS_GROUP, 0, 105, 250, 8
END
EXTENDED DIALOGEX 0, 0, 100, 40, 55
STYLE DS_SHELLFONT | WS_POPUP | WS_CAPTION
CAPTION "Extended"
FONT 9, "Tahoma", 700, 1, 1
BEGIN
  CONTROL "x", 3, "edit", WS_CHILD, 1, 2, 3, 4
  CONTROL "y", 300000, "button", WS_CHILD, 1, 2, 3, 4, 0, 66 {1, 2, 3}
END
)";

TEST(DialogTemplate, TemplatesOfTheResourceCompilerRoundTrip) {
  testing::Windres windres;
  if (!windres.available()) {
    GTEST_SKIP() << "no resource compiler";
  }
  const auto res = windres.Compile(kScript);
  ASSERT_TRUE(res);
  const auto resources = testing::ReadResFile(*res);
  ASSERT_TRUE(resources);
  const auto dialogs = testing::OfType(*resources, kTypeDialog);
  ASSERT_EQ(dialogs.size(), 3u);
  const std::u16string captions[] = {u"Extended", u"Information", u"Torvik patch"};
  const std::size_t counts[] = {2, 3, 6};
  for (std::size_t i = 0; i < dialogs.size(); ++i) {
    SCOPED_TRACE(dialogs[i].name.Describe());
    const auto dialog = ReadOrFail(dialogs[i].data);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->Write(), dialogs[i].data);
    EXPECT_EQ(dialog->caption(), captions[i]);
    EXPECT_EQ(dialog->controlCount(), counts[i]);
  }
  const auto extended = ReadOrFail(dialogs[0].data);
  ASSERT_TRUE(extended);
  EXPECT_EQ(extended->controlId(1), 300000u);
  const auto info = ReadOrFail(dialogs[1].data);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->controlId(2), 0xFFFFu);
  EXPECT_EQ(info->controlText(2), u"Made with care");
  const auto main = ReadOrFail(dialogs[2].data);
  ASSERT_TRUE(main);
  EXPECT_FALSE(main->controlText(1).has_value());  // the banner's bitmap ordinal
  EXPECT_EQ(main->controlText(5), u"Apply patch");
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
  const auto res = windres.Compile(kScript);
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
