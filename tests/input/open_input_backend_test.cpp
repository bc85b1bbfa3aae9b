#include "input/open_input_backend.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "input/input_ops.h"
#include "support/xvfb.h"
#include "x_probe.h"

namespace quorvex {

namespace {

TEST(OpenInputBackend, AnOpenDisplayGivesXTest) {
  Xvfb server(1280, 1024);
  if (!server.ok()) GTEST_SKIP() << "Xvfb did not start";
  setenv("DISPLAY", server.display().c_str(), 1);
  std::string name;
  auto in = OpenInputBackend(&name);
  EXPECT_EQ(name, "X11");
  SetPointerPos(*in, 12, 34);
  XProbe probe(server.display());
  const auto p = probe.QueryPointer();
  EXPECT_EQ(std::pair(p.x, p.y), std::pair(12, 34));
}

TEST(OpenInputBackend, WithoutADisplayFallsBackToUinputOrNothing) {
  unsetenv("DISPLAY");
  std::string name;
  auto in = OpenInputBackend(&name);
  ASSERT_NE(in, nullptr);
  if (access("/dev/uinput", W_OK) == 0) {
    EXPECT_TRUE(name == "uinput" || name == "none") << name;
  } else {
    EXPECT_EQ(name, "none");
  }
  if (name == "none") {
    EXPECT_NE(dynamic_cast<NullInputBackend*>(in.get()), nullptr);
  }
  EXPECT_NE(OpenInputBackend(nullptr), nullptr);  // the name is optional
}

}  // namespace

}  // namespace quorvex
