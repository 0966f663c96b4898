#pragma once
// A small tmpfs mounted on a fresh folder for as long as the object lives
// (unmounted and removed in the destructor, whatever the test did; where it
// can, in a mount namespace of the test's own, so not even a killed test
// leaves it behind), and a way to fill it to the last byte and free it.
#include <string>

namespace vltest {

class ScratchDisk {
 public:
  explicit ScratchDisk(size_t bytes);
  ~ScratchDisk();
  ScratchDisk(const ScratchDisk&) = delete;
  ScratchDisk& operator=(const ScratchDisk&) = delete;

  // False (and why()) when mounting is not allowed here.
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  const std::string& path() const { return path_; }

  // Writes a hidden filler file until the disk has no room left; Free()
  // removes it.
  void Fill();
  void Free();

 private:
  std::string path_, why_;
  bool mounted_ = false;
};

}  // namespace vltest
