/*
 * Checks which paths count as lying inside the recordings folder. No file or folder is created
 * here, so the answers rest on the text of the path alone. One test runs a table of absolute,
 * relative and malformed paths against the folder of a data directory, and the other varies the
 * folder argument itself.
 */
#include "storage/library/recording_path.h"

#include <gtest/gtest.h>

#include <string>

using varnell_core::storage::library::recording_path_in_folder;
using varnell_core::storage::library::recordings_folder;

namespace {

// The path is a std::string because two cases carry a NUL byte, at which a C string would end.
struct Case {
  std::string path;
  bool inside;
  const char* why;
};

}  // namespace

TEST(RecordingPath, OnlyPlainNamesBelowTheRecordingsFolderPass) {
  const std::filesystem::path folder = recordings_folder("/data/varnell");
  // The explicit lengths keep the NUL bytes: the folder with its last separator takes 25
  // characters, and the NUL and "x" make 27.
  const Case cases[] = {
      {"/data/varnell/recordings/session-1.gt7rec", true, "a file of the folder"},
      {"/data/varnell/recordings/old/session-1.gt7rec", true, "a file of a subfolder"},
      {"/data/varnell//recordings/a.gt7rec", true, "a doubled separator is still the folder"},
      {"/data/varnell/recordings", false, "the folder itself"},
      {"/data/varnell/recordings/", false, "the folder with a trailing separator"},
      {"/data/varnell/recordings/a/", false, "a name ending in a separator"},
      {"/data/varnell/recordings-old/a.gt7rec", false, "a prefix that is not a whole component"},
      {"/data/varnell/recordingsa.gt7rec", false, "the folder name as a text prefix"},
      {"/data/varnell/recordings/../gt7.db", false, "a parent step out of the folder"},
      {"/data/varnell/recordings/a/../../gt7.db", false, "a parent step deeper down"},
      {"/data/varnell/recordings/a/..", false, "a parent step at the end"},
      {"/data/varnell/recordings/./a.gt7rec", false, "a current-directory step"},
      {"/data/varnell/other/../recordings/a.gt7rec", false, "a parent step before the folder"},
      {"recordings/a.gt7rec", false, "a relative path"},
      {"/etc/passwd", false, "another folder"},
      {"", false, "an empty path"},
      {std::string("/data/varnell/recordings/\0x", 27), false,
       "a NUL byte would end the path at the folder"},
      {std::string("/data/varnell/recordings/a\0b", 28), false, "a NUL byte inside a name"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(recording_path_in_folder(folder, c.path), c.inside) << c.why << ": " << c.path;
}

TEST(RecordingPath, TheFolderIsTakenLexicallyNormal) {
  // A dot step and a trailing separator in the folder are resolved before comparing, while a dot
  // step in the candidate path is refused.
  EXPECT_TRUE(
      recording_path_in_folder("/data/./varnell/recordings/", "/data/varnell/recordings/a"));
  // An empty folder contains nothing, not even a relative name.
  EXPECT_FALSE(recording_path_in_folder("", "a"));
  EXPECT_FALSE(recording_path_in_folder("/", "/a")) << "the root is no recordings folder";
}
