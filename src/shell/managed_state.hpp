#pragma once
// Values the application and its plugins share, one per type. Safe from any
// thread; a value, once managed, lives as long as the application.

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace shell {

class ManagedState {
 public:
  ManagedState() = default;
  // Only while the application is assembled, before any other thread sees it.
  ManagedState(ManagedState&& other) noexcept : values_(std::move(other.values_)) {}

  // false when a value of that type is already managed (it is kept).
  template <class T>
  bool insert(std::shared_ptr<T> value) {
    std::lock_guard lock(mutex_);
    return values_.try_emplace(std::type_index(typeid(T)), std::move(value)).second;
  }

  template <class T>
  bool contains() const {
    std::lock_guard lock(mutex_);
    return values_.contains(std::type_index(typeid(T)));
  }

  // nullptr when no value of that type is managed.
  template <class T>
  std::shared_ptr<T> get() const {
    std::lock_guard lock(mutex_);
    const auto found = values_.find(std::type_index(typeid(T)));
    if (found == values_.end()) return nullptr;
    return std::static_pointer_cast<T>(found->second);
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace shell
