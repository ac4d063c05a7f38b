// Watches one entry point of the loaded driver, and makes it fail on demand.
#pragma once

#include <functional>
#include <utility>

#include "platform/opencl_driver.h"

namespace zeph::test {

template <auto kEntry, typename Function = decltype((qvOclCall.*kEntry).function)>
class DriverSpy;

/// One at a time for each entry point. It lapses when the driver is loaded again.
template <auto kEntry, typename Return, typename... Arguments>
class DriverSpy<kEntry, Return (*)(Arguments...)> {
 public:
  DriverSpy() : real_(std::exchange((qvOclCall.*kEntry).function, Intercept)) { active_ = this; }
  DriverSpy(const DriverSpy&) = delete;
  ~DriverSpy() { (qvOclCall.*kEntry).function = real_; }

  int calls = 0;
  int failingCall = -1;  ///< counted from 0; it behaves as if the entry point were missing
  std::function<void(Arguments...)> observe;

 private:
  static Return Intercept(Arguments... arguments) {
    if (active_->observe) active_->observe(arguments...);
    const bool fails = active_->calls++ == active_->failingCall;
    return OclEntryPoint<Return (*)(Arguments...)>{"spied", fails ? nullptr : active_->real_}(arguments...);
  }

  static inline DriverSpy* active_ = nullptr;
  Return (*real_)(Arguments...);
};

}  // namespace zeph::test
