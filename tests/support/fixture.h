// Shared test fixture: a clean platform, designer and interpreter for each test.
#pragma once

#include <gtest/gtest.h>

#include <string>

// Resets every global layer: platform (windows, events, responder), designer, engine state.
void ResetEverything();

class QuilmarkTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetEverything(); }
  void TearDown() override { ResetEverything(); }
};

// The bytes of a file of the project's own test data (tests/data/RELATIVE), "" when missing.
std::string ReadTestData(const std::string& relative);

// The shared real-world fixtures (../shared/fixtures), or "" when absent.
std::string SharedFixturesDir();
