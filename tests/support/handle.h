#pragma once

#include <gtest/gtest.h>

#include "zephlens.h"

namespace zeph::test {

/// A library handle for the length of a scope.
class Handle {
 public:
  explicit Handle(int32_t mode = ZEPH_MODE_CAPTURE) { EXPECT_EQ(VLM_ZEPH_Init(&handle_, mode), POK); }
  Handle(const Handle&) = delete;
  ~Handle() { VLM_ZEPH_Uninit(&handle_); }

  operator ZephHandle() const { return handle_; }
  ZephHandle operator->() const { return handle_; }

 private:
  ZephHandle handle_ = nullptr;
};

}  // namespace zeph::test
