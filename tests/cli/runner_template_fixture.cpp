#include "runner_template_fixture.hpp"

#include <initializer_list>
#include <string_view>

#include "maker/runner_resources.hpp"
#include "payload/manifest.hpp"
#include "synthetic_image.hpp"

namespace pbo::tooltest {
namespace {

using pe::ResourceId;

void Put16(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(Bytes& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

void PutText(Bytes& out, std::u16string_view text) {
  for (const char16_t unit : text) Put16(out, unit);
  Put16(out, 0);
}

// A dialog template of the plain form without a font: a caption and one static control
// per id, each with a text.
Bytes PlainDialog(std::u16string_view caption, std::initializer_list<std::uint16_t> controls) {
  Bytes out;
  Put32(out, 0x80C80000);  // a pop-up window with a caption and a system menu
  Put32(out, 0);
  Put16(out, static_cast<std::uint32_t>(controls.size()));
  for (const std::uint32_t position : {0u, 0u, 200u, 100u}) Put16(out, position);
  Put16(out, 0);  // no menu
  Put16(out, 0);  // the standard class
  PutText(out, caption);
  for (const std::uint16_t id : controls) {
    while (out.size() % 4 != 0) out.push_back(0);
    Put32(out, 0x50000000);  // a visible child
    Put32(out, 0);
    for (const std::uint32_t position : {5u, 5u, 100u, 10u}) Put16(out, position);
    Put16(out, id);
    Put16(out, 0xFFFF);
    Put16(out, 0x0082);  // the static class by its ordinal
    PutText(out, u"text");
    Put16(out, 0);  // no creation data
  }
  return out;
}

// An icon group listing one 16x16 picture of id `picture`.
Bytes IconGroup(std::uint16_t picture) {
  Bytes out;
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, 1);
  out.insert(out.end(), {16, 16, 0, 0});
  Put16(out, 1);
  Put16(out, 32);
  Put32(out, 40);
  Put16(out, picture);
  return out;
}

}  // namespace

pe::ResourceTable RunnerTemplateResources() {
  pe::ResourceTable table;
  const auto add = [&](ResourceId type, ResourceId name, Bytes data) {
    table.Set(type, name, kTemplateLanguage, std::move(data));
  };
  const ResourceId dialog = ResourceId::Number(pe::kTypeDialog);
  add(dialog, ResourceId::Name(maker::kMainWindow), PlainDialog(u"Patch", {1000}));
  add(dialog, ResourceId::Name(maker::kInfoWindow),
      PlainDialog(u"Information", {maker::kCreditControl, maker::kLinkControl}));
  add(ResourceId::Name(payload::kManifestType), ResourceId::Name(payload::kManifestName),
      BytesOf("pbo-payload 1\n"));
  add(ResourceId::Name(maker::kDescriptionType), ResourceId::Number(maker::kDescriptionId),
      BytesOf("description"));
  add(ResourceId::Number(pe::kTypeBitmap), ResourceId::Number(maker::kBannerId), Bytes(40, 1));
  const ResourceId group = ResourceId::Number(pe::kTypeGroupIcon);
  add(group, ResourceId::Name(maker::kMainIcon), IconGroup(1));
  add(group, ResourceId::Number(maker::kErrorBoxIconId), IconGroup(1));
  add(ResourceId::Number(pe::kTypeIcon), ResourceId::Number(1), Bytes(40, 2));
  add(ResourceId::Name(payload::kLibraryType), ResourceId::Name(payload::kLibraryName),
      BytesOf("MZ library"));
  return table;
}

Bytes ProgramWith(const pe::ResourceTable& resources) {
  testdata::SyntheticImageOptions options;
  options.resources = resources.all();
  return testdata::BuildSyntheticImage(options).bytes;
}

}  // namespace pbo::tooltest
