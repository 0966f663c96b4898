#pragma once
// Owner of libgsf objects (GObjects) and of a GError.
#include <glib-object.h>
#include <gsf/gsf.h>

#include <memory>
#include <string>

namespace b3p {

struct GObjectUnref {
  void operator()(void* p) const {
    if (p) g_object_unref(p);
  }
};

template <typename T>
using GsfPtr = std::unique_ptr<T, GObjectUnref>;

// Takes the message of a GError and frees it.
class GErrorHolder {
 public:
  GErrorHolder() = default;
  ~GErrorHolder() {
    if (error_) g_error_free(error_);
  }
  GErrorHolder(const GErrorHolder&) = delete;
  GErrorHolder& operator=(const GErrorHolder&) = delete;
  GError** out() { return &error_; }
  std::string message() const { return error_ && error_->message ? error_->message : ""; }

 private:
  GError* error_ = nullptr;
};

}  // namespace b3p
