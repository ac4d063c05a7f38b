// Result codes and their propagation. The PERR_ codes are those of the public header.
#pragma once

#include <cstdint>
#include <new>
#include <stdexcept>
#include <type_traits>

#include "zephlens.h"

namespace zeph {

/// 0 is success in every family of codes.
using Result = ZephResult;

/// The family of the task pool and the image primitives.
enum : int32_t {
  PRIM_OK = 0,
  PRIM_ERR_NULL = -1,   ///< a required pool, image, plane or buffer is null
  PRIM_ERR_IMAGE = -2,  ///< wrong format, size or pitch, or too small a work buffer
  PRIM_ERR_STOPPING = -3,
  PRIM_ERR_QUEUE_FULL = -4,
  PRIM_ERR_NO_MEMORY = -5,
  PRIM_ERR_RELEASE = -6,  ///< an engine could not destroy its pool
};

#define RETURN_IF_FAILED(...)                                                         \
  do {                                                                                \
    if (const auto zephFailure = (__VA_ARGS__); zephFailure != 0) return zephFailure; \
  } while (false)

/// Runs `body`, which returns a code or nothing, and turns an exception into a code. It stands wherever a stack of
/// ours ends: at the exported functions and at the bottom of every task.
template <typename Body>
Result CatchAsResult(Body&& body) noexcept {
  try {
    if constexpr (std::is_void_v<decltype(body())>) {
      body();
      return POK;
    } else {
      return body();
    }
  } catch (const std::bad_alloc&) {
    return PERR_NO_MEMORY;
  } catch (const std::length_error&) {
    return PERR_NO_MEMORY;
  } catch (...) {
    return PERR_GENERAL;
  }
}

}  // namespace zeph
