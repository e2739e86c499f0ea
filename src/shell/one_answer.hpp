#pragma once
// A channel that carries one answer from any thread to a waiting one, or to
// a receiver called when it comes. The first answer wins; later ones are
// dropped. When every sender is gone without answering, the receiver gets
// nullopt (the caller's "no response").

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace shell {

template <class T>
class OneAnswer {
  struct Slot;

 public:
  using Receiver = std::function<void(std::optional<T>)>;

 private:
  struct Slot {
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<T> answer;
    int senders = 0;
    Receiver receiver;  // set by `then` while the answer is still to come
  };

 public:
  class Sender {
   public:
    explicit Sender(std::shared_ptr<Slot> slot) : slot_(std::move(slot)) { adjust(+1); }
    Sender(const Sender& other) : slot_(other.slot_) { adjust(+1); }
    Sender& operator=(const Sender&) = delete;
    ~Sender() { adjust(-1); }

    // Any thread. Returns false when an answer was already given. A receiver
    // waiting through `then` is called here, on this thread.
    bool send(T value) const {
      Receiver receiver;
      {
        std::lock_guard lock(slot_->mutex);
        if (slot_->answer) return false;
        slot_->answer = std::move(value);
        slot_->answered.notify_all();
        if (!slot_->receiver) return true;
        receiver = std::move(slot_->receiver);
      }
      receiver(take_answer(*slot_));
      return true;
    }

   private:
    void adjust(int by) const {
      Receiver receiver;
      {
        std::lock_guard lock(slot_->mutex);
        slot_->senders += by;
        if (slot_->senders != 0) return;
        slot_->answered.notify_all();
        if (slot_->answer || !slot_->receiver) return;
        receiver = std::move(slot_->receiver);
      }
      receiver(std::nullopt);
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

  // Instead of waiting: `receiver` is called once, with the answer or with
  // nullopt when no sender is left, on the thread where that happens (here,
  // at once, when it has happened already). Use either this or `receive`.
  void then(Receiver receiver) {
    {
      std::lock_guard lock(slot_->mutex);
      if (!slot_->answer && slot_->senders > 0) {
        slot_->receiver = std::move(receiver);
        return;
      }
    }
    receiver(take_answer(*slot_));
  }

 private:
  // The answer for the one receiver; the slot stays answered, so later
  // sends are still dropped.
  static std::optional<T> take_answer(Slot& slot) {
    std::lock_guard lock(slot.mutex);
    if (!slot.answer) return std::nullopt;
    return std::optional<T>(std::move(*slot.answer));
  }

  std::shared_ptr<Slot> slot_;
};

}  // namespace shell
