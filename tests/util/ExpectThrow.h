#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

/// Expects `statement` to throw `Type`, or a type derived from it, whose `what()` matches
/// `message`: a text, compared whole, or a matcher such as `testing::StartsWith(...)`. A
/// statement that throws nothing or another type fails with what it did.
#define QERN_EXPECT_THROW_MESSAGE(statement, Type, message) \
    EXPECT_THAT([&] { statement; }, ::testing::ThrowsMessage<Type>(message))
