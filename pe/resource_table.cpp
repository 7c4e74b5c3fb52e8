#include "resource_table.hpp"

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <utility>

namespace pbo::pe {
namespace {

// The loader upper-cases the name it is asked for and then compares UTF-16 units, so the
// tree must hold names upper-cased and ordered by those units. Only ASCII letters change:
// that is all the resource compiler folds, and all a name typed in a project can hold.
char16_t UpperAscii(char16_t unit) noexcept {
  return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - (u'a' - u'A')) : unit;
}

std::strong_ordering CompareNames(const std::u16string& a, const std::u16string& b) noexcept {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const char16_t x = UpperAscii(a[i]);
    const char16_t y = UpperAscii(b[i]);
    if (x != y) {
      return x <=> y;
    }
  }
  return a.size() <=> b.size();
}

// The order of the table: type, then name, then language.
std::strong_ordering CompareKeys(const Resource& r, const ResourceId& type, const ResourceId& name,
                                 std::uint16_t language) noexcept {
  if (const auto c = r.type <=> type; c != 0) {
    return c;
  }
  if (const auto c = r.name <=> name; c != 0) {
    return c;
  }
  return r.language <=> language;
}

}  // namespace

ResourceId ResourceId::Number(std::uint16_t id) {
  ResourceId result;
  result.isNumber_ = true;
  result.number_ = id;
  return result;
}

ResourceId ResourceId::Name(std::string_view ascii) {
  std::u16string name;
  name.reserve(ascii.size());
  for (const char c : ascii) {
    name.push_back(UpperAscii(static_cast<char16_t>(static_cast<unsigned char>(c))));
  }
  return Name(std::move(name));
}

ResourceId ResourceId::Name(std::u16string name) {
  ResourceId result;
  result.isNumber_ = false;
  result.name_ = std::move(name);
  return result;
}

std::string ResourceId::Describe() const {
  if (isNumber_) {
    return "#" + std::to_string(number_);
  }
  std::string text;
  for (const char16_t unit : name_) {
    if (unit >= 0x20 && unit < 0x7F) {
      text.push_back(static_cast<char>(unit));
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(unit));
      text += escaped;
    }
  }
  return text;
}

std::strong_ordering ResourceId::operator<=>(const ResourceId& other) const noexcept {
  if (isNumber_ != other.isNumber_) {
    return isNumber_ ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  if (isNumber_) {
    return number_ <=> other.number_;
  }
  return CompareNames(name_, other.name_);
}

bool ResourceId::operator==(const ResourceId& other) const noexcept {
  return (*this <=> other) == 0;
}

const Resource* ResourceTable::Find(const ResourceId& type, const ResourceId& name) const {
  const auto it = std::find_if(resources_.begin(), resources_.end(),
                               [&](const Resource& r) { return r.type == type && r.name == name; });
  return it == resources_.end() ? nullptr : &*it;
}

std::vector<std::uint16_t> ResourceTable::LanguagesOf(const ResourceId& type,
                                                      const ResourceId& name) const {
  std::vector<std::uint16_t> languages;
  for (const Resource& r : resources_) {
    if (r.type == type && r.name == name) {
      languages.push_back(r.language);
    }
  }
  return languages;
}

std::vector<const Resource*> ResourceTable::OfType(const ResourceId& type) const {
  std::vector<const Resource*> result;
  for (const Resource& r : resources_) {
    if (r.type == type) {
      result.push_back(&r);
    }
  }
  return result;
}

void ResourceTable::Set(const ResourceId& type, const ResourceId& name, std::uint16_t language,
                        std::vector<std::uint8_t> data) {
  Add(Resource{type, name, language, 0, std::move(data)});
}

std::size_t ResourceTable::Remove(const ResourceId& type, const ResourceId& name) {
  const auto before = resources_.size();
  std::erase_if(resources_, [&](const Resource& r) { return r.type == type && r.name == name; });
  return before - resources_.size();
}

std::size_t ResourceTable::RemoveType(const ResourceId& type) {
  const auto before = resources_.size();
  std::erase_if(resources_, [&](const Resource& r) { return r.type == type; });
  return before - resources_.size();
}

void ResourceTable::Add(Resource resource) {
  const auto it = std::lower_bound(resources_.begin(), resources_.end(), resource,
                                   [](const Resource& r, const Resource& key) {
                                     return CompareKeys(r, key.type, key.name, key.language) < 0;
                                   });
  if (it != resources_.end() &&
      CompareKeys(*it, resource.type, resource.name, resource.language) == 0) {
    *it = std::move(resource);
  } else {
    resources_.insert(it, std::move(resource));
  }
}

}  // namespace pbo::pe
