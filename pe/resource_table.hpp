#pragma once
// The resources of a program file as a flat, ordered table: type, name and language to
// bytes. The image reader fills it from the resource tree and the writer builds the tree
// from it, so editing a runner is editing this table.

#include <compare>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pbo::pe {

// Standard resource types.
inline constexpr std::uint16_t kTypeCursor = 1;
inline constexpr std::uint16_t kTypeBitmap = 2;
inline constexpr std::uint16_t kTypeIcon = 3;
inline constexpr std::uint16_t kTypeDialog = 5;
inline constexpr std::uint16_t kTypeGroupCursor = 12;
inline constexpr std::uint16_t kTypeGroupIcon = 14;
inline constexpr std::uint16_t kTypeManifest = 24;

// A resource type or name: an integer id, or a name. Names are stored as the tree holds
// them (UTF-16) and compare as Windows compares them, without regard to ASCII case (the
// resource compiler stores them upper-cased). In the tree, names come before ids.
class ResourceId {
 public:
  ResourceId() = default;
  static ResourceId Number(std::uint16_t id);
  // An ASCII name such as "RCDATA1"; stored upper-cased, as the resource compiler does.
  static ResourceId Name(std::string_view ascii);
  static ResourceId Name(std::u16string name);

  bool isNumber() const noexcept { return isNumber_; }
  std::uint16_t number() const noexcept { return number_; }
  const std::u16string& name() const noexcept { return name_; }
  // "RCDATA1", "#104": for messages.
  std::string Describe() const;

  // Names (in the order of their upper-cased UTF-16 units) before numbers (ascending):
  // the order the resource tree must list its entries in.
  std::strong_ordering operator<=>(const ResourceId& other) const noexcept;
  bool operator==(const ResourceId& other) const noexcept;

 private:
  bool isNumber_ = true;
  std::uint16_t number_ = 0;
  std::u16string name_;
};

struct Resource {
  ResourceId type;
  ResourceId name;
  std::uint16_t language = 0;
  std::uint32_t codePage = 0;  // as the data entry records it; 0 for everything we write
  std::vector<std::uint8_t> data;
  // For a table read with some resources left in the file (ReadResourceTree's
  // `leaveInFile`): those resources' bytes where they lie, `data` staying empty. Valid as
  // long as the file's bytes; such a table is for reading, never for writing an image.
  std::span<const std::uint8_t> inFile{};
};

class ResourceTable {
 public:
  // The resource of that type and name in the first language the tree lists, or null.
  const Resource* Find(const ResourceId& type, const ResourceId& name) const;
  // The languages (type, name) stands in, in tree order (ascending); empty when none.
  std::vector<std::uint16_t> LanguagesOf(const ResourceId& type, const ResourceId& name) const;
  // Every resource of a type, in tree order.
  std::vector<const Resource*> OfType(const ResourceId& type) const;
  // Replaces the resource of that type, name and language, or adds it in its place.
  void Set(const ResourceId& type, const ResourceId& name, std::uint16_t language,
           std::vector<std::uint8_t> data);
  // Removes every language of (type, name), or of every name of `type`; the count removed.
  std::size_t Remove(const ResourceId& type, const ResourceId& name);
  std::size_t RemoveType(const ResourceId& type);

  // In tree order: by type, then name, then language.
  const std::vector<Resource>& all() const noexcept { return resources_; }
  void Add(Resource resource);  // keeps the order; replaces an equal key

 private:
  std::vector<Resource> resources_;
};

}  // namespace pbo::pe
