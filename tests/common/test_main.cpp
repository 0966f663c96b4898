// Test entry point: every test process gets its own data folder and home,
// so the user's real settings and Desktop are never read or written.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  std::string root = (std::filesystem::temp_directory_path() / "vltest-home-XXXXXX").string();
  if (mkdtemp(root.data())) {
    std::filesystem::create_directories(root + "/data");
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("HOME", root.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
  }
  ::testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return rc;
}
