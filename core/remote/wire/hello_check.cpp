/*
 * Judges an engineer's first message against the driver's secret, registry and number of
 * engineers, giving either a reject reason or a display name.
 */
#include "remote/wire/hello_check.h"

#include "util/unicode.h"

namespace varnell_core::remote::wire {

HelloVerdict check_engineer_hello(const LinkMessage& first, const ShareSecret& secret,
                                  std::string_view registry, std::size_t admitted) {
  HelloVerdict verdict;
  const auto hello = first.kind == static_cast<std::uint8_t>(LinkKind::Hello)
                         ? read_engineer_hello(first.payload)
                         : std::nullopt;
  // A missing hello or secret becomes a failed result, so it shares the branch for a wrong secret.
  const auto given = hello && hello->secret ? decode_share_secret(*hello->secret)
                                            : Result<std::vector<std::uint8_t>>(fail("no secret"));
  if (!given || !secret_matches(*given, secret)) {
    verdict.reject = RejectReason::BadCode;
  } else if (hello->registry != registry) {
    // Reaching this branch means a secret was decoded, so `hello` holds a value.
    verdict.reject = RejectReason::Version;
  } else if (admitted >= kMaxEngineers) {
    verdict.reject = RejectReason::Full;
  } else {
    verdict.name = util::cut_chars(hello->name.value_or("Engineer"), kMaxEngineerName);
  }
  return verdict;
}

}  // namespace varnell_core::remote::wire
