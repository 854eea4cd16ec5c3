/*
 * Loads a real library, zlib, and calls a function found in it by name, then checks what a missing
 * function and a missing library give.
 */
#include "platform/shared_library.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using varnell_core::platform::SharedLibrary;

TEST(SharedLibrary, LoadsALibraryAndFindsItsFunctions) {
  auto zlib = SharedLibrary::open("libz.so.1");
  ASSERT_TRUE(zlib) << zlib.error();
  const char* (*version)() = nullptr;
  ASSERT_TRUE(zlib->resolve("zlibVersion", version));
  EXPECT_EQ(std::string(version()).substr(0, 2), "1.");

  // Starts out as a non-null pointer, so the check below proves that a failed resolve clears it.
  int (*missing)() = reinterpret_cast<int (*)()>(&version);
  EXPECT_FALSE(zlib->resolve("varnell_no_such_function", missing));
  EXPECT_EQ(missing, nullptr);
}

TEST(SharedLibrary, AMissingLibraryIsRefusedWithTheLoadersText) {
  auto none = SharedLibrary::open("libvarnell-no-such-library.so.7");
  ASSERT_FALSE(none);
  EXPECT_NE(none.error().find("libvarnell-no-such-library.so.7"), std::string::npos)
      << none.error();
}

}  // namespace
