/*
 * Exercises the simulated Windows file system. Paths match without regard to case, and a mapped
 * file's views see later writes in place. A file that is mapped cannot change size, either through
 * WriteContents or through writers, until every view and handle is gone. The tests also cover
 * injected open, mapping and view failures, and system-folder redirection for a 32-bit program on
 * 64-bit Windows.
 */
#include "platform/sim/sim_file_system.h"

#include <gtest/gtest.h>

#include <vector>

namespace vexa::sim {
namespace {

TEST(SimFileSystem, AMappedViewSeesTheWritersBytesInPlace) {
  SimFileSystem files;
  ASSERT_TRUE(files.WriteContents("C:\\auxmirr.dat", {1, 2, 3, 4}));
  // Opening with a differently cased path reaches the same file.
  const OsHandle file = files.OpenShared("c:\\AUXMIRR.DAT");
  ASSERT_NE(file, kInvalidHandle);
  const OsHandle mapping = files.CreateMapping(file);
  ASSERT_NE(mapping, kInvalidHandle);
  uint64_t size = 0;
  const uint8_t* view = files.MapView(mapping, size);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(size, 4u);
  // A same-size rewrite changes the mapped view's bytes without a new mapping.
  ASSERT_TRUE(files.WriteContents("C:\\auxmirr.dat", {9, 8, 7, 6}));
  EXPECT_EQ(view[0], 9);
  EXPECT_FALSE(files.WriteContents("C:\\auxmirr.dat", {1, 2})) << "a mapped file keeps its size";
  files.UnmapView(view);
  EXPECT_TRUE(files.CloseHandle(mapping));
  EXPECT_TRUE(files.CloseHandle(file));
  // Closing a handle a second time fails.
  EXPECT_FALSE(files.CloseHandle(file));
  EXPECT_EQ(files.OpenHandleCount(), 0u);
  EXPECT_EQ(files.MappedViewCount(), 0u);
  // Once no view or handle remains, the file may shrink again.
  EXPECT_TRUE(files.WriteContents("C:\\auxmirr.dat", {1, 2}));
}

TEST(SimFileSystem, OpeningCreatesAnEmptyFileThatCannotBeMapped) {
  SimFileSystem files;
  const OsHandle file = files.OpenShared("C:\\auxmirr.dat");
  ASSERT_NE(file, kInvalidHandle);
  EXPECT_TRUE(files.Exists("C:\\auxmirr.dat"));
  // A file that opening has just created is empty, and an empty file cannot be mapped.
  EXPECT_EQ(files.CreateMapping(file), kInvalidHandle);
}

TEST(SimFileSystem, InjectedFailures) {
  SimFileSystem files;
  files.FailOpen("C:\\auxmirr.dat");
  // The injected failure matches the path without regard to case.
  EXPECT_EQ(files.OpenShared("C:\\AuxMirr.dat"), kInvalidHandle);
  ASSERT_TRUE(files.WriteContents("C:\\test.dat", {1}));
  const OsHandle file = files.OpenShared("C:\\test.dat");
  files.FailMappings(true);
  EXPECT_EQ(files.CreateMapping(file), kInvalidHandle);
  files.FailMappings(false);
  files.FailViews(true);
  // The size starts at 7 so the test can show that a failed MapView resets it to 0.
  uint64_t size = 7;
  EXPECT_EQ(files.MapView(files.CreateMapping(file), size), nullptr);
  EXPECT_EQ(size, 0u);
}

TEST(SimFileSystem, WrittenFilesReplaceEarlierContents) {
  SimFileSystem files;
  const uint8_t first[] = {1, 2, 3};
  // The first writer is a temporary that is destroyed at the end of this statement.
  files.CreateForWrite("a000.jpg")->Write(first, 3);
  const uint8_t second[] = {4};
  {
    auto writer = files.CreateForWrite("A000.JPG");
    ASSERT_NE(writer, nullptr);
    // The second writer replaces the earlier three bytes, and its two writes append, leaving {4,
    // 4}.
    EXPECT_TRUE(writer->Write(second, 1));
    EXPECT_TRUE(writer->Write(second, 1));
  }
  EXPECT_EQ(files.Contents("a000.jpg"), (std::vector<uint8_t>{4, 4}));
}

// As on Windows, a mapped file can be neither truncated nor grown: its views
// would lose their bytes.
TEST(SimFileSystem, WritersLeaveAMappedFileAlone) {
  SimFileSystem files;
  const uint8_t byte[] = {5};
  auto earlyWriter = files.CreateForWrite("C:\\auxmirr.dat");
  ASSERT_TRUE(earlyWriter->Write(byte, 1));
  const OsHandle file = files.OpenShared("C:\\auxmirr.dat");
  const OsHandle mapping = files.CreateMapping(file);
  uint64_t size = 0;
  const uint8_t* view = files.MapView(mapping, size);
  ASSERT_NE(view, nullptr);

  // While a view exists, opening a new writer fails, and the writer opened earlier can no longer
  // write either.
  EXPECT_EQ(files.CreateForWrite("C:\\AUXMIRR.DAT"), nullptr);
  EXPECT_FALSE(earlyWriter->Write(byte, 1));
  EXPECT_EQ(files.Contents("C:\\auxmirr.dat"), (std::vector<uint8_t>{5}));
  EXPECT_EQ(view[0], 5);

  files.UnmapView(view);
  files.CloseHandle(mapping);
  files.CloseHandle(file);
  // With the view unmapped and both handles closed, a new writer truncates the file to empty
  // before writing anything.
  EXPECT_NE(files.CreateForWrite("C:\\auxmirr.dat"), nullptr);
  EXPECT_TRUE(files.Contents("C:\\auxmirr.dat").empty());
}

// A 32-bit program on 64-bit Windows names the system folder and reaches
// SysWOW64; only a deletion with the redirection off reaches the real one.
TEST(SimFileSystem, SystemFolderRedirectedForA32BitProgramOn64BitWindows) {
  SimFileSystem files;
  files.RedirectSystemFolder("C:\\WINDOWS");
  // These seeding writes land under the exact paths given, so the file in system32 is real and not
  // redirected.
  ASSERT_TRUE(files.WriteContents("C:\\WINDOWS\\system32\\drivers\\64auxdisp.sys", {1}));
  ASSERT_TRUE(files.WriteContents("C:\\WINDOWS\\SysWOW64\\auxdisp.dll", {2}));
  ASSERT_TRUE(files.WriteContents("C:\\WINDOWS\\inf\\auxdisp_vista.inf", {3}));

  // Looked up by its system32 name, the real file is hidden, while a SysWOW64 file answers to the
  // system32 name.
  EXPECT_FALSE(files.Exists("C:\\WINDOWS\\system32\\drivers\\64auxdisp.sys"));
  EXPECT_TRUE(files.Exists("c:\\windows\\SYSTEM32\\auxdisp.dll"));
  EXPECT_FALSE(files.Delete("C:\\WINDOWS\\system32\\drivers\\64auxdisp.sys"));
  // Called with a std::string, Exists still finds the real system32 file, which the redirected
  // Delete above left in place.
  EXPECT_TRUE(files.Exists(std::string("C:\\WINDOWS\\system32\\drivers\\64auxdisp.sys")));
  EXPECT_TRUE(files.Copy("C:\\WINDOWS\\system32\\auxdisp.dll", "C:\\copy.dll"));
  EXPECT_EQ(files.Contents("C:\\copy.dll"), std::vector<uint8_t>{2});

  // Only DeleteUnredirected reaches the real system32 file, and the SysWOW64 file survives it.
  EXPECT_TRUE(files.DeleteUnredirected("C:\\WINDOWS\\system32\\drivers\\64auxdisp.sys"));
  EXPECT_FALSE(files.Exists(std::string("C:\\WINDOWS\\system32\\drivers\\64auxdisp.sys")));
  EXPECT_TRUE(files.Exists(std::string("C:\\WINDOWS\\SysWOW64\\auxdisp.dll")));
  // Folders beside the system folder, and names that only begin like it, stay where they are.
  EXPECT_TRUE(files.Exists("C:\\WINDOWS\\inf\\auxdisp_vista.inf"));
  ASSERT_TRUE(files.WriteContents("C:\\WINDOWS\\system32x.log", {4}));
  EXPECT_TRUE(files.Exists("C:\\WINDOWS\\system32x.log"));
}

}  // namespace
}  // namespace vexa::sim
