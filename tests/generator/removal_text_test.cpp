// The removals edit's text and the project's list of entry names: what is typed is what
// is saved, line for line, and a saved list shows as it was saved.

#include "removal_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace generator {
namespace {

using Names = std::vector<std::string>;

TEST(RemovalText, EachLineIsOneEntryName) {
  const struct {
    const char* typed;
    Names names;
  } cases[] = {
      {"", {}},
      {"config.cpp", {"config.cpp"}},
      // The edit's own line breaks, and a pasted text's bare ones.
      {"scripts\\old.sqs\r\ndata\\a.paa", {"scripts\\old.sqs", "data\\a.paa"}},
      {"a.sqs\nb.sqs\n", {"a.sqs", "b.sqs"}},
      // Blank lines name nothing; a line ending the text does not add an entry.
      {"\r\n\r\na.sqs\r\n\r\nb.sqs\r\n", {"a.sqs", "b.sqs"}},
      // Kept as typed: spaces and a ';' are part of a name, forward slashes stay.
      {" spaced name.txt \r\nx;y.txt\r\nsub/deep/c.txt",
       {" spaced name.txt ", "x;y.txt", "sub/deep/c.txt"}},
      // A lone carriage return inside a line is not a line break.
      {"a\rb.txt", {"a\rb.txt"}},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.typed);
    EXPECT_EQ(RemovalsOfText(row.typed), row.names);
  }
}

TEST(RemovalText, SavedListShowsAndReadsBackEqual) {
  const Names lists[] = {{}, {"config.cpp"}, {"scripts\\old.sqs", "data/b.paa", " x "}};
  for (const Names& names : lists) {
    const std::string shown = TextOfRemovals(names);
    EXPECT_EQ(RemovalsOfText(shown), names) << shown;
  }
  EXPECT_EQ(TextOfRemovals({"a", "b"}), "a\r\nb");
}

}  // namespace
}  // namespace generator
