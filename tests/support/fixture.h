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

// The shared real-world fixtures (../shared/fixtures), or "" when absent.
std::string SharedFixturesDir();
