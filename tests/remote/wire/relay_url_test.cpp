/*
 * Runs the relay address check over a table of texts and expected verdicts. Accepted are http and
 * https addresses, in either letter case, with a host and optionally a port, path, query and
 * fragment; user names, broken escapes and characters outside plain ASCII are refused.
 */
#include "remote/wire/relay_url.h"

#include <gtest/gtest.h>

#include <string>

namespace wire = varnell_core::remote::wire;

namespace {

TEST(RelayUrl, TakesHttpAddressesOfAHostOnly) {
  // A port must lie in 1 to 65535, so 0, 65536 and an empty one fail. A percent sign needs two hex
  // digits: %7E passes, %4 and %zz do not.
  const std::pair<std::string, bool> cases[] = {
      {"https://relay.example.org", true},
      {"https://relay.example.org./", true},
      {"HTTPS://Relay.Example.org:443/a/b?c=d&e#f", true},
      {"http://127.0.0.1:3340", true},
      {"https://[2001:db8::1]:8443/", true},
      {"https://relay.example.org/%7Euser", true},
      {"", false},
      {"localhost", false},
      {"ftp://relay.example.org", false},
      {"javascript://relay.example.org", false},
      {"https://", false},
      {"https:///path", false},
      {"https://user@relay.example.org", false},
      {"https://relay.example.org:0", false},
      {"https://relay.example.org:65536", false},
      {"https://relay.example.org:", false},
      {"https://relay .example.org", false},
      {"https://relay.example.org/a b", false},
      {"https://relay.example.org/%zz", false},
      {"https://relay.example.org/%4", false},
      {"https://relay.example.org/#a#b", false},
      {"https://relay.example.org/\\x", false},
      {"https://[2001:db8::1/", false},
      {"https://[]/", false},
      {"https://-relay.example.org", false},
      {"https://rel\xc3\xa4y.example.org", false},
      {"https://relay.example.org/\n", false},
      {"https://" + std::string(2100, 'a'), false},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(wire::is_relay_url(text), valid) << text;
}

}  // namespace
