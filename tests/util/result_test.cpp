/*
 * Checks how the two result macros leave a function early, using small functions that return
 * Result or Status as their callers. VARNELL_TRY only passes an error on, while
 * VARNELL_ASSIGN_OR_RETURN also stores the value on success. Counters taken by reference show how
 * often an expression ran, and the error that comes back shows that a failure arrives unchanged.
 */
#include "base/result.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace varnell_core {
namespace {

// An error type of its own, as the database layer has one.
struct CodeError {
  int code = 0;
};

Result<int> parse_digit(char c) {
  if (c < '0' || c > '9') return fail("not a digit");
  return c - '0';
}

Status<> check_digit(char c, int& calls) {
  ++calls;
  VARNELL_TRY(parse_digit(c));
  return ok_status();
}

Result<int> sum_two(const char* text) {
  // An empty text fails on its terminating NUL here, so text[1] is read only once text[0] has
  // proved to be a digit.
  VARNELL_ASSIGN_OR_RETURN(int first, parse_digit(text[0]));
  VARNELL_ASSIGN_OR_RETURN(const auto second, parse_digit(text[1]));
  return first + second;
}

TEST(ResultMacros, TryPassesSuccessAndReturnsTheFirstError) {
  int calls = 0;
  EXPECT_TRUE(check_digit('7', calls));
  auto failed = check_digit('x', calls);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "not a digit");
  EXPECT_EQ(calls, 2);
}

TEST(ResultMacros, AssignDeclaresTheValueOrReturnsTheError) {
  auto sum = sum_two("34");
  ASSERT_TRUE(sum);
  EXPECT_EQ(*sum, 7);
  // "x4" fails in the first macro of sum_two and "3x" in the second, so both early returns are
  // covered.
  for (const char* bad : {"x4", "3x"}) {
    auto failed = sum_two(bad);
    ASSERT_FALSE(failed) << bad;
    EXPECT_EQ(failed.error(), "not a digit") << bad;
  }
}

// The expression runs once, whether it succeeds or fails.
TEST(ResultMacros, EvaluateTheExpressionOnce) {
  int runs = 0;
  auto counted = [&](bool good) -> Result<int, CodeError> {
    ++runs;
    if (!good) return fail(CodeError{3});
    return 1;
  };
  auto body = [&](bool good) -> Status<CodeError> {
    VARNELL_TRY(counted(good));
    VARNELL_ASSIGN_OR_RETURN(int value, counted(good));
    // Naming Status<CodeError> on one branch gives the conditional a type that the result of fail
    // can convert to.
    return value == 1 ? Status<CodeError>(Unit{}) : fail(CodeError{9});
  };
  // Success passes both macros with one call each, which makes 2; the failing run below returns at
  // VARNELL_TRY after one more call, which makes 3.
  EXPECT_TRUE(body(true));
  EXPECT_EQ(runs, 2);
  auto failed = body(false);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, 3);
  EXPECT_EQ(runs, 3);
}

// Into an existing variable or member, a move-only value, a type with commas.
TEST(ResultMacros, AssignIntoExistingTargetsAndMoveOnlyValues) {
  struct Row {
    std::unique_ptr<int> owned;
    std::map<int, int> table;
  };
  auto make = [](int v) -> Result<std::unique_ptr<int>> { return std::make_unique<int>(v); };
  auto table = []() -> Result<std::map<int, int>> { return std::map<int, int>{{1, 2}}; };
  auto fill = [&](Row& row) -> Status<> {
    VARNELL_ASSIGN_OR_RETURN(row.owned, make(5));
    VARNELL_ASSIGN_OR_RETURN(row.table, table());
    VARNELL_ASSIGN_OR_RETURN(auto a, make(1));
    VARNELL_ASSIGN_OR_RETURN(auto b, make(2));
    // Angle brackets do not shield a comma from the preprocessor, so this argument reaches the
    // macro split in pieces.
    VARNELL_TRY(Result<std::map<int, int>>(std::map<int, int>{}));
    return *a + *b == 3 ? ok_status() : fail("wrong");
  };
  Row row;
  ASSERT_TRUE(fill(row));
  ASSERT_TRUE(row.owned);
  EXPECT_EQ(*row.owned, 5);
  EXPECT_EQ(row.table.at(1), 2);
}

// A Result of one error type forwards into a Result of another value type.
TEST(ResultMacros, ForwardTheErrorAcrossValueTypes) {
  auto inner = []() -> Result<std::string, CodeError> { return fail(CodeError{42}); };
  auto outer = [&]() -> Result<int, CodeError> {
    VARNELL_ASSIGN_OR_RETURN(auto text, inner());
    return static_cast<int>(text.size());
  };
  auto failed = outer();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, 42);
}

}  // namespace
}  // namespace varnell_core
