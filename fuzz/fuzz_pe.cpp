// Property: reading any bytes as a program file stays inside the input; a file that is
// accepted is written, the written file is accepted again with the same resource table,
// and writing that gives the same bytes. Reading with signatures skipped (how a runner
// handed to the tool is read) stays inside the input too, and reads every unsigned file
// that is accepted to the same table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "pe/image.hpp"

namespace {

bool SameTable(const pbo::pe::ResourceTable& a, const pbo::pe::ResourceTable& b) {
  if (a.all().size() != b.all().size()) return false;
  for (std::size_t i = 0; i < a.all().size(); ++i) {
    const pbo::pe::Resource& x = a.all()[i];
    const pbo::pe::Resource& y = b.all()[i];
    if (!(x.type == y.type) || !(x.name == y.name) || x.name.name() != y.name.name() ||
        x.type.name() != y.type.name() || x.language != y.language || x.codePage != y.codePage ||
        x.data != y.data) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An exact-size copy: the sanitizer then sees a read one past the end.
  const std::vector<std::uint8_t> input(data, data + size);
  std::string error;
  bool signaturePresent = false;
  std::string skippedError;
  const auto skipped = pbo::pe::Image::ReadResources(
      input, nullptr, skippedError, pbo::pe::SignedImages::kSkip, &signaturePresent);
  if (!skipped && (skippedError.empty() || skippedError.find('\n') != std::string::npos)) {
    std::abort();
  }
  const auto image = pbo::pe::Image::Read(input, error);
  if (image && (!skipped || signaturePresent || !SameTable(*skipped, image->resources()))) {
    std::abort();
  }
  if (!image) {
    if (error.empty() || error.find('\n') != std::string::npos) std::abort();
    return 0;
  }
  const std::vector<std::uint8_t> written = image->Write(error);
  if (written.empty()) return 0;  // a limit was reached, with a message
  const auto again = pbo::pe::Image::Read(written, error);
  if (!again || again->is64() != image->is64() ||
      !SameTable(again->resources(), image->resources())) {
    std::abort();
  }
  if (again->Write(error) != written) std::abort();
  return 0;
}
