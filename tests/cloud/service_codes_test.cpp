// The service's codes for the user's voice and language choices.
#include "cloud/service_codes.h"

#include <gtest/gtest.h>

namespace {

TEST(ServiceCodes, VoicesAndLanguages) {
  const struct {
    int index;
    const char* code;
  } voices[] = {{0, "0"}, {1, "1"}, {2, "4"}, {3, "3"}, {4, "0"}, {-1, "0"}};
  for (const auto& v : voices) EXPECT_EQ(vl::VoiceCodeOf(v.index), v.code) << v.index;
  EXPECT_EQ(vl::DevPidOf("zh"), "1537");
  EXPECT_EQ(vl::DevPidOf("en"), "1737");
  EXPECT_EQ(vl::DevPidOf(""), "1537");
}

}  // namespace
