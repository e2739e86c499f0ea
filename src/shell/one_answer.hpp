#pragma once
// A channel that carries one answer from any thread to a waiting one. The
// first answer wins; later ones are dropped. When every sender is gone without
// answering, the receiver gets nullopt (the caller's "no response").

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace shell {

template <class T>
class OneAnswer {
  struct Slot {
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<T> answer;
    int senders = 0;
  };

 public:
  class Sender {
   public:
    explicit Sender(std::shared_ptr<Slot> slot) : slot_(std::move(slot)) { adjust(+1); }
    Sender(const Sender& other) : slot_(other.slot_) { adjust(+1); }
    Sender& operator=(const Sender&) = delete;
    ~Sender() { adjust(-1); }

    // Any thread. Returns false when an answer was already given.
    bool send(T value) const {
      std::lock_guard lock(slot_->mutex);
      if (slot_->answer) return false;
      slot_->answer = std::move(value);
      slot_->answered.notify_all();
      return true;
    }

   private:
    void adjust(int by) const {
      std::lock_guard lock(slot_->mutex);
      slot_->senders += by;
      if (slot_->senders == 0) slot_->answered.notify_all();
    }
    std::shared_ptr<Slot> slot_;
  };

  OneAnswer() : slot_(std::make_shared<Slot>()) {}

  Sender sender() const { return Sender(slot_); }

  // Waits for the answer, or until no sender is left.
  std::optional<T> receive() {
    std::unique_lock lock(slot_->mutex);
    slot_->answered.wait(lock, [&] { return slot_->answer || slot_->senders == 0; });
    return std::move(slot_->answer);
  }

 private:
  std::shared_ptr<Slot> slot_;
};

}  // namespace shell
