/*
 * Checks that the device plugin registers one device in a state registry and answers its methods
 * with constants that ignore the parameters.
 */
#include "app/device/device.h"

#include <gtest/gtest.h>

#include "json/json.h"

namespace {

namespace device = varnell_app::device;
using varnell_core::json::Value;

TEST(DevicePlugin, RegisteringTwiceKeepsTheFirstDevice) {
  varnell_app::lib::states::StateRegistry states;
  device::device_plugin_setup(states);
  const auto first = states.state<device::Device>();
  ASSERT_NE(first, nullptr);
  // Another setup must leave the same pointer, or holders of the first one would keep a replaced
  // device.
  device::device_plugin_setup(states);
  EXPECT_EQ(states.state<device::Device>(), first);
}

TEST(DevicePlugin, TheFourMethodsGiveTheirFixedAnswersWhateverTheParams) {
  const device::Device plugin;
  struct Case {
    const char* method;
    const char* params;
    const char* answer;
    bool job;
  };
  // The odd parameters, a string for a flag and an array, show that nothing is read from them.
  for (const Case& c : {Case{"keep_awake", "{}", "null", false},
                        Case{"keep_awake", R"({"on":"yes"})", "null", false},
                        Case{"set_immersive", R"({"on":true})", "null", false},
                        Case{"ensure_microphone", "{}", R"({"granted":true})", true},
                        Case{"ensure_local_network", "[]", R"({"granted":true})", true}}) {
    const auto method = device::device_method(c.method);
    ASSERT_TRUE(method) << c.method;
    EXPECT_EQ(device::runs_as_job(*method), c.job) << c.method;
    EXPECT_EQ(varnell_core::json::dump(device::device_answer(
                  plugin, *method, varnell_core::json::parse(c.params).value())),
              c.answer)
        << c.method;
  }
  // Names match whole: a known name with a tail is refused.
  EXPECT_FALSE(device::device_method("keep_awake_now"));
}

}  // namespace
