/*
 * Checks the one-shot sha256_hex against well-known digests, then the incremental Sha256 against a
 * well-known digest and, on the same object, against the one-shot form.
 */
#include "codec/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace varnell_core::codec {
namespace {

TEST(Sha256, KnownDigests) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha256_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(Sha256, PiecesGiveTheDigestOfTheWholeAndFinishStartsOver) {
  const std::string text(1'000'000, 'a');
  Sha256 hash;
  // 65,537 is one more than a multiple of the 64-byte block, so each piece starts at a new offset
  // within a block.
  for (std::size_t at = 0; at < text.size(); at += 65'537)
    hash.update(std::string_view(text).substr(at, 65'537));
  EXPECT_EQ(hash.finish_hex(), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  hash.update("abc");
  EXPECT_EQ(hash.finish_hex(), sha256_hex("abc"));
}

}  // namespace
}  // namespace varnell_core::codec
