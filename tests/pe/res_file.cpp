/*
 * Converts between the bytes of a .res file and a list of resources, walking the records in file
 * order. Reading and writing mirror each other: an identifier is either a marked number or a
 * zero-terminated UTF-16 string, and each record starts on a multiple of 4. Reading gives up on
 * the whole file at the first record that does not fit, while writing leads with an empty record
 * that reading drops again. Code pages have no place in the format, so they do not survive a round
 * trip.
 */
#include "res_file.hpp"

#include "pe/byte_reader.hpp"

namespace pbo::pe::testing {
namespace {

constexpr std::uint16_t kOrdinalMark = 0xFFFF;
// MOVEABLE | PURE | DISCARDABLE, what the compiler gives most resources.
constexpr std::uint16_t kMemoryFlags = 0x1030;

// The first 16-bit unit decides the form. After the mark comes a number; otherwise that unit is
// already the name's first character and has to be put back in front of the rest. A zero is the
// terminator of an empty name, so nothing more may be read.
std::optional<ResourceId> ReadId(ByteReader& reader) {
  const std::uint16_t first = reader.U16();
  if (first == kOrdinalMark) {
    const std::uint16_t number = reader.U16();
    return reader.ok() ? std::optional(ResourceId::Number(number)) : std::nullopt;
  }
  std::u16string name;
  if (first != 0) {
    name.push_back(static_cast<char16_t>(first));
    name += reader.String16();
  }
  return reader.ok() ? std::optional(ResourceId::Name(std::move(name))) : std::nullopt;
}

void PutId(Bytes& out, const ResourceId& id) {
  if (id.isNumber()) {
    PutU16(out, kOrdinalMark);
    PutU16(out, id.number());
  } else {
    PutString16(out, id.name());
  }
}

void PadTo4(Bytes& out) {
  while (out.size() % 4 != 0) {
    out.push_back(0);
  }
}

}  // namespace

std::optional<std::vector<Resource>> ReadResFile(std::span<const std::uint8_t> file) {
  std::vector<Resource> resources;
  std::size_t offset = 0;
  while (offset < file.size()) {
    ByteReader reader(file, offset);
    const std::uint32_t dataSize = reader.U32();
    const std::uint32_t headerSize = reader.U32();
    const auto type = ReadId(reader);
    const auto name = ReadId(reader);
    if (!type || !name) {
      return std::nullopt;
    }
    ByteReader rest(file, offset + 8);
    rest.Skip(headerSize - 8);  // the names, then version, flags, language and characteristics
    // The language is found from the header's end, because the names before it vary in length: 2
    // bytes of language, 4 of version and 4 of characteristics make the last 10.
    ByteReader language(file, offset + headerSize - 10);
    const std::uint16_t languageId = language.U16();
    const auto data = rest.Bytes(dataSize);
    if (!rest.ok() || !language.ok() || headerSize < 16) {
      return std::nullopt;
    }
    // An empty record of type number 0 is the format's lead-in, not a resource.
    if (!(type->isNumber() && type->number() == 0 && dataSize == 0)) {
      resources.push_back(Resource{*type, *name, languageId, 0, Bytes(data.begin(), data.end())});
    }
    // Rounds up to the next record: data ending at 45 puts it at 48, and data ending at 48 leaves
    // it there.
    offset = (rest.offset() + 3) / 4 * 4;
  }
  return resources;
}

Bytes WriteResFile(const std::vector<Resource>& resources) {
  Bytes out = {0, 0, 0, 0, 0x20, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0};
  out.resize(32, 0);
  for (const Resource& resource : resources) {
    // Built apart from the output because its size has to be written ahead of it.
    Bytes header;
    PutId(header, resource.type);
    PutId(header, resource.name);
    PadTo4(header);
    PutU32(header, 0);  // data version
    PutU16(header, kMemoryFlags);
    PutU16(header, resource.language);
    PutU32(header, 0);  // version
    PutU32(header, 0);  // characteristics
    PutU32(out, static_cast<std::uint32_t>(resource.data.size()));
    // The size counts the two size fields as well: two numeric identifiers take 8 bytes and the
    // fixed fields 16, which with these 8 makes 32.
    PutU32(out, static_cast<std::uint32_t>(header.size() + 8));
    PutBytes(out, header);
    PutBytes(out, resource.data);
    PadTo4(out);
  }
  return out;
}

std::vector<Resource> OfType(const std::vector<Resource>& resources, std::uint16_t type) {
  std::vector<Resource> result;
  for (const Resource& resource : resources) {
    if (resource.type == ResourceId::Number(type)) {
      result.push_back(resource);
    }
  }
  return result;
}

std::string ProjectResource(const std::string& name) {
  return std::string(PBO_TEST_RESOURCES_DIR) + "/" + name;
}

}  // namespace pbo::pe::testing
