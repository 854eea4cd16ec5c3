// The archive size limit for real: sparse files of exactly 8 GiB and one byte more, copied
// through the staging copy into /dev/null (nothing lands on the disk).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/native/backup/staging.h"
#include "support/paths.h"

namespace varnell_app::native::backup {
namespace {

using varnell_core::backup::exporter::UniqueFd;

TEST(CopyArchiveLimited, EightGiBPassesAndOneByteMoreFails) {
  varnell_test::TempDir dir;
  const struct {
    std::uint64_t size;
    bool ok;
  } cases[] = {{kArchiveCopyLimit, true}, {kArchiveCopyLimit + 1, false}};
  for (const auto& c : cases) {
    const auto path = dir / "sparse";
    {
      UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
      ASSERT_GE(file.get(), 0);
      ASSERT_EQ(::ftruncate(file.get(), static_cast<off_t>(c.size)), 0);
    }
    UniqueFd sink(::open("/dev/null", O_WRONLY));
    auto copied = copy_archive_limited(UniqueFd(::open(path.c_str(), O_RDONLY)), sink.get());
    ASSERT_EQ(copied.ok(), c.ok) << c.size;
    if (c.ok)
      EXPECT_EQ(*copied, kArchiveCopyLimit);
    else
      EXPECT_EQ(copied.error(), "backup exceeds the archive size limit");
  }
}

}  // namespace
}  // namespace varnell_app::native::backup
