// Checks of a Result against a table of cases, where an empty expected text
// stands for success and any other for the failure's exact text.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "console/Result.h"

namespace grulk {

template <class T>
testing::AssertionResult wentAs(const Result<T>& result, const std::string& expected) {
    if (expected.empty()) {
        if (result.ok()) return testing::AssertionSuccess();
        return testing::AssertionFailure() << "failed with \"" << result.error() << "\", expected success";
    }
    if (result.ok()) return testing::AssertionFailure() << "succeeded, expected \"" << expected << "\"";
    if (result.error() == expected) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "failed with \"" << result.error() << "\", expected \"" << expected << "\"";
}

// Only whether a call failed, and how: its value set aside.
template <class T>
Result<void> withoutValue(const Result<T>& result) {
    if (!result) return failure(result.error());
    return {};
}

}  // namespace grulk
