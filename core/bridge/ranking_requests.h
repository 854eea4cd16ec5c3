#pragma once

// Ranking requests: the local half of online lap ranking. The web interface reads and
// acknowledges the outbox and keeps the local consent equal to the online service's; the
// core never talks to the service. Each request checks its parameters and opens its own
// connection to "gt7.db" in the order its handler shows; the first failure is answered.

#include "bridge/method_index.h"

namespace varnell_core::bridge {

// Array of the outbox records, oldest first (`driverId`, `generation`, `limit` 1..50,
// 50 when absent or not a non-negative integer).
Result<json::Value> ranking_pending_request(const Request& request);
Result<json::Value> ranking_ack_request(const Request& request);
// `pairs`: objects with string `sourceSessionId` and `lapId`; other elements are skipped.
Result<json::Value> ranking_ack_many_request(const Request& request);
Result<json::Value> ranking_ack_revocation_request(const Request& request);
Result<json::Value> ranking_pause_all_request(const Request& request);
// {enabled, generation} as passed.
Result<json::Value> ranking_set_local_consent_request(const Request& request);
// {applied}.
Result<json::Value> ranking_reconcile_local_consent_request(const Request& request);
// The generation while a revocation is pending, else null.
Result<json::Value> ranking_revocation_generation_request(const Request& request);
Result<json::Value> ranking_revocation_pending_request(const Request& request);

inline constexpr Method kRankingMethods[] = {
    {"ranking_pending", ranking_pending_request},
    {"ranking_ack", ranking_ack_request},
    {"ranking_ack_many", ranking_ack_many_request},
    {"ranking_ack_revocation", ranking_ack_revocation_request},
    {"ranking_pause_all", ranking_pause_all_request},
    {"ranking_set_local_consent", ranking_set_local_consent_request},
    {"ranking_reconcile_local_consent", ranking_reconcile_local_consent_request},
    {"ranking_revocation_generation", ranking_revocation_generation_request},
    {"ranking_revocation_pending", ranking_revocation_pending_request},
};

}  // namespace varnell_core::bridge
