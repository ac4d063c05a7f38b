// Scoped owners over the platform memory service, so that an early return frees everything.
//
// Buffer and Plane report a failed allocation as a code and leave their contents uninitialised: they are for pixels
// and tables. Vector and MakeOwned throw std::bad_alloc, which CatchAsResult turns into PERR_NO_MEMORY: they are for
// lists and records.
#pragma once

#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/result.h"
#include "base/view.h"
#include "platform/memory.h"

namespace zeph {

/// An array of plain values.
template <typename T>
class Buffer {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  Buffer() = default;
  Buffer(Buffer&& other) noexcept { swap(other); }
  Buffer& operator=(Buffer other) noexcept {
    swap(other);
    return *this;
  }
  ~Buffer() { reset(); }

  /// Replaces the contents with `count` uninitialised elements. Empty after a failure.
  [[nodiscard]] Result allocate(size_t count, MemMgr* manager = nullptr) {
    reset();
    if (count <= SIZE_MAX / sizeof(T)) data_ = static_cast<T*>(PMemAlloc(manager, count * sizeof(T)));
    if (!data_) return PERR_NO_MEMORY;
    size_ = count;
    manager_ = manager;
    return POK;
  }

  [[nodiscard]] Result allocateZeroed(size_t count, MemMgr* manager = nullptr) {
    RETURN_IF_FAILED(allocate(count, manager));
    PMemSet(data_, 0, count * sizeof(T));
    return POK;
  }

  void reset() {
    PMemFree(manager_, std::exchange(data_, nullptr));
    size_ = 0;
  }

  T* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* begin() const { return data_; }
  T* end() const { return data_ + size_; }
  T& operator[](size_t index) const { return data_[index]; }
  std::span<T> span() const { return {data_, size_}; }

 private:
  void swap(Buffer& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(manager_, other.manager_);
  }

  T* data_ = nullptr;
  size_t size_ = 0;
  MemMgr* manager_ = nullptr;
};

/// A view that owns its pixels, in packed rows. It goes wherever a View or a ConstView is asked for.
template <typename T>
class Plane : public View<T> {
 public:
  Plane() = default;
  Plane(Plane&& other) noexcept { *this = std::move(other); }
  Plane& operator=(Plane&& other) noexcept {
    pixels_ = std::move(other.pixels_);
    setView(std::exchange(static_cast<View<T>&>(other), {}));
    return *this;
  }

  /// Replaces the pixels with uninitialised ones. Empty after a failure, which a negative size is too.
  [[nodiscard]] Result allocate(Size extent, MemMgr* manager = nullptr) {
    reset();
    if (extent.width < 0 || extent.height < 0) return PERR_NO_MEMORY;
    RETURN_IF_FAILED(pixels_.allocate(static_cast<size_t>(extent.width) * extent.height, manager));
    setView(PackedView(pixels_.data(), extent.width, extent.height));
    return POK;
  }

  [[nodiscard]] Result allocateZeroed(Size extent, MemMgr* manager = nullptr) {
    RETURN_IF_FAILED(allocate(extent, manager));
    PMemSet(pixels_.data(), 0, pixels_.size() * sizeof(T));
    return POK;
  }

  void reset() {
    pixels_.reset();
    setView({});
  }

  View<T> view() const { return *this; }

 private:
  void setView(const View<T>& pixels) { static_cast<View<T>&>(*this) = pixels; }

  Buffer<T> pixels_;
};

template <typename T>
struct PMemAllocator {
  using value_type = T;

  PMemAllocator() = default;
  template <typename U>
  PMemAllocator(const PMemAllocator<U>&) {}

  T* allocate(size_t count) {
    void* block = PMemAlloc(nullptr, count * sizeof(T));
    if (!block) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* block, size_t) { PMemFree(nullptr, block); }
  bool operator==(const PMemAllocator&) const = default;
};

template <typename T>
using Vector = std::vector<T, PMemAllocator<T>>;

template <typename T>
struct Releaser {
  void (*release)(T*) = nullptr;
  void operator()(T* object) const { release(object); }
};

/// Owns an object together with the function that releases it, so a holder needs only a forward declaration of T:
/// `Owned<Net> net(pointer, {ReleaseNet})`.
template <typename T>
using Owned = std::unique_ptr<T, Releaser<T>>;

/// Constructs a T on the general heap, or throws std::bad_alloc.
template <typename T, typename... Args>
T* New(Args&&... args) {
  std::unique_ptr<void, void (*)(void*)> block(PMemAllocator<T>().allocate(1), [](void* p) { PMemFree(nullptr, p); });
  T* object = new (block.get()) T(std::forward<Args>(args)...);
  block.release();
  return object;
}

/// Ends an object made by New. Null is ignored.
template <typename T>
void Delete(T* object) {
  if (!object) return;
  object->~T();
  PMemFree(nullptr, object);
}

template <typename T, typename... Args>
Owned<T> MakeOwned(Args&&... args) {
  return Owned<T>(New<T>(std::forward<Args>(args)...), {Delete<T>});
}

/// A work block with a memory manager over it. Declare it before the buffers that come from it.
class Arena {
 public:
  [[nodiscard]] Result allocate(size_t bytes, MemMgr* parent = nullptr) {
    reset();
    RETURN_IF_FAILED(block_.allocate(bytes, parent));
    manager_ = Owned<MemMgr>(PMemMgrCreate(block_.data(), bytes), {PMemMgrDestroy});
    return manager_ ? POK : PERR_NO_MEMORY;
  }

  void reset() {
    manager_.reset();
    block_.reset();
  }

  MemMgr* manager() const { return manager_.get(); }

 private:
  Buffer<uint8_t> block_;
  Owned<MemMgr> manager_;
};

/// Runs an action when its scope ends: a closing log line, a signal that another thread waits for.
template <typename Action>
class ScopeExit {
 public:
  explicit ScopeExit(Action action) : action_(std::move(action)) {}
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  ~ScopeExit() { action_(); }

 private:
  Action action_;
};

}  // namespace zeph
