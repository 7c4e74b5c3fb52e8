#pragma once
// A benchmark built with sanitizers (the `native` preset builds them so they keep
// compiling) still runs, but its figures are not those of the shipped code: it says so
// before its first figure.
#include <cstdio>

namespace bench {

inline void PrintBuildNote() {
#ifdef PBO_BENCH_SANITIZED
  std::printf(
      "note: built with sanitizers, figures are not those of the shipped code; "
      "use the native-release preset\n");
#endif
}

}  // namespace bench
