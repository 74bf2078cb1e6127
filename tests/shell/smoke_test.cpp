#include <gtest/gtest.h>

#include "core/app.h"

namespace {
struct Probe {};
TEST(ManagedStates, SecondRegistrationOfATypeIsAFault) {
  wm::shell::ManagedStates states;
  states.manage(std::make_shared<Probe>());
  EXPECT_NE(states.get<Probe>(), nullptr);
  EXPECT_THROW(states.manage(std::make_shared<Probe>()), std::logic_error);
}
}  // namespace
