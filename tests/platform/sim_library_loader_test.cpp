/*
 * Checks that the simulated loader gives out a library only after its exports are installed.
 * Exports can be installed as a table of named function pointers or as a real host shared library.
 * Loading fails for a file nothing was installed for, for a host path that does not exist, and for
 * an unknown export.
 */
#include "platform/sim/sim_library_loader.h"

#include <gtest/gtest.h>

namespace vexa::sim {
namespace {

int Answer() { return 42; }

TEST(SimLibraryLoader, LoadsProvidedSymbolTablesByFileName) {
  SimLibraryLoader loader;
  EXPECT_EQ(loader.Load("rastrum.dll"), nullptr);
  loader.InstallSymbols("rastrum.dll", {{"Answer", reinterpret_cast<void*>(&Answer)}});
  // Installed in lower case but loaded in upper case, so file names match without regard to case,
  // while export names must match exactly.
  auto library = loader.Load("RASTRUM.DLL");
  ASSERT_NE(library, nullptr);
  auto answer = reinterpret_cast<int (*)()>(library->Symbol("Answer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(library->Symbol("answer"), nullptr) << "exports are found by their exact name";
  EXPECT_EQ(loader.LoadedCount(), 1);
}

TEST(SimLibraryLoader, LoadsHostLibraries) {
  SimLibraryLoader loader;
  loader.InstallHostLibrary("rastrum.dll", VEXA_RASTRUM_PATH);
  auto library = loader.Load("rastrum.dll");
  ASSERT_NE(library, nullptr);
  EXPECT_NE(library->Symbol("ImgLibInitStatic"), nullptr);
  EXPECT_EQ(library->Symbol("NoSuchExport"), nullptr);
  loader.InstallHostLibrary("missing.dll", "/nonexistent/libmissing.so");
  EXPECT_EQ(loader.Load("missing.dll"), nullptr);
}

}  // namespace
}  // namespace vexa::sim
