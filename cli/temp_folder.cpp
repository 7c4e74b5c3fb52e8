#include "temp_folder.hpp"

#include <filesystem>
#include <random>
#include <system_error>

namespace pbo::tool {

namespace {

constexpr int kNameAttempts = 100;

}  // namespace

TempFolder::~TempFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

bool TempFolder::Create(const std::string& namePrefix, std::string& reason) {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) {
    reason = "no temporary folder: " + error.message();
    return false;
  }
  std::random_device entropy;
  std::mt19937_64 numbers(entropy());
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::filesystem::path candidate =
        base / (namePrefix + std::to_string(numbers() % 1000000000u));
    // create_directory is false without error when the name is taken: try another.
    if (std::filesystem::create_directory(candidate, error)) {
      path_ = candidate.string();
      return true;
    }
    if (error) {
      reason = "cannot create " + candidate.string() + ": " + error.message();
      return false;
    }
  }
  reason = "no free temporary folder name in " + base.string();
  return false;
}

}  // namespace pbo::tool
