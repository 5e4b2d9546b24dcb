// A state machine's transition from a state its diagram does not allow stops a Debug build at
// once; a release build only moves the state.
#include <gtest/gtest.h>

#include "core/Transitions.h"

namespace {
enum class Light { Red, Green, Amber };
} // namespace

TEST(StateMachines, ATransitionFromAStateTheDiagramDoesNotAllowStopsADebugBuild)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Light light = Light::Red;
    rt::transition(light, {Light::Red, Light::Amber}, Light::Green);
    EXPECT_EQ(light, Light::Green);
    EXPECT_DEBUG_DEATH(rt::transition(light, {Light::Red}, Light::Amber),
                       "a transition from a state its diagram does not allow");
}
