/*
 * Tests OneAnswer, a channel on which several senders can give at most one answer, and Responder,
 * which replies once to a request through an IpcRespond callback. send returns whether it was
 * first. receive gives the answer, or nullopt when every sender is gone without one. A receiver
 * given to then hears exactly once, on the thread that settles the channel. Responder turns
 * resolve, reject or being dropped into one status and a JSON body.
 */
#include "shell/one_answer.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "shell/invoke.hpp"

namespace shell {
namespace {

TEST(OneAnswer, TheFirstAnswerWinsAcrossThreads) {
  OneAnswer<int> channel;
  std::thread first([sender = channel.sender()] { sender.send(1); });
  first.join();
  // The second sender loses: send returns false once an answer is in.
  std::thread second([sender = channel.sender()] { EXPECT_FALSE(sender.send(2)); });
  second.join();
  EXPECT_EQ(channel.receive(), 1);
}

TEST(OneAnswer, SendersGoneWithoutAnswerGiveNothing) {
  OneAnswer<int> channel;
  std::thread worker([sender = channel.sender()] {});
  worker.join();
  EXPECT_EQ(channel.receive(), std::nullopt);
}

// What a receiver given to `then` heard, and on which thread.
struct Heard {
  std::vector<std::optional<int>> answers;
  std::thread::id thread;
  OneAnswer<int>::Receiver receiver() {
    return [this](std::optional<int> answer) {
      answers.push_back(answer);
      thread = std::this_thread::get_id();
    };
  }
};

TEST(OneAnswer, AReceiverHearsTheFirstAnswerOnTheSendersThreadAndNothingLater) {
  OneAnswer<int> channel;
  Heard heard;
  auto sender = std::make_unique<OneAnswer<int>::Sender>(channel.sender());
  channel.then(heard.receiver());
  EXPECT_TRUE(heard.answers.empty());
  std::thread::id sender_thread;
  std::thread worker([&, sender = channel.sender()] {
    sender_thread = std::this_thread::get_id();
    EXPECT_TRUE(sender.send(7));
  });
  worker.join();
  // The sender made before then loses too, and its later release adds nothing, so the receiver
  // holds just the one answer.
  EXPECT_FALSE(sender->send(8));
  sender.reset();
  EXPECT_EQ(heard.answers, std::vector<std::optional<int>>{7});
  EXPECT_EQ(heard.thread, sender_thread);
}

TEST(OneAnswer, AReceiverHearsOfTheLastSenderGoneWithoutAnswer) {
  OneAnswer<int> channel;
  Heard heard;
  auto first = std::make_unique<OneAnswer<int>::Sender>(channel.sender());
  auto second = std::make_unique<OneAnswer<int>::Sender>(channel.sender());
  channel.then(heard.receiver());
  // The receiver hears nullopt only when the last of the two senders goes, not the first.
  first.reset();
  EXPECT_TRUE(heard.answers.empty());
  second.reset();
  EXPECT_EQ(heard.answers, std::vector<std::optional<int>>{std::nullopt});
}

TEST(OneAnswer, AReceiverComingLateHearsAtOnce) {
  // When the channel is already settled, then calls the receiver at once, with the answer or with
  // nullopt.
  for (const bool answered : {true, false}) {
    OneAnswer<int> channel;
    {
      const auto sender = channel.sender();
      if (answered) sender.send(3);
    }
    Heard heard;
    channel.then(heard.receiver());
    EXPECT_EQ(heard.answers,
              std::vector<std::optional<int>>{answered ? std::optional<int>(3) : std::nullopt});
  }
}

struct Answers {
  std::vector<std::pair<int, std::string>> got;
  IpcRespond respond() {
    return [this](int status, std::string body) { got.emplace_back(status, std::move(body)); };
  }
};

TEST(Responder, AnswersOnceAndReportsADroppedRequest) {
  Answers answers;
  {
    Responder responder(answers.respond());
    // A copy shares the single answer. The copy's resolve wins, the original's reject is ignored,
    // and the two destructors add no reply of their own.
    Responder copy = responder;
    copy.resolve({{"a", 1}});
    responder.reject("too late");
  }
  { Responder dropped(answers.respond()); }
  {
    Responder rejected(answers.respond());
    rejected.reject("bad \xff byte");
  }
  ASSERT_EQ(answers.got.size(), 3u);
  EXPECT_EQ(answers.got[0], std::make_pair(200, std::string(R"({"a":1})")));
  // A responder dropped without answering replies 500, with a JSON string saying so.
  EXPECT_EQ(answers.got[1],
            std::make_pair(500, std::string("\"the command ended without an answer\"")));
  EXPECT_EQ(answers.got[2].first, 400);
  // reject answers 400 with the message as a JSON string. The byte that is not UTF-8 is replaced
  // by the replacement character, so the body stays valid JSON.
  EXPECT_EQ(answers.got[2].second, "\"bad \xef\xbf\xbd byte\"");
}

// WebKitGTK answers a message whose reply is let go unanswered with "not
// handled": a request left unanswered keeps its channel.
TEST(Responder, LeftUnansweredAnswersNothingAndKeepsItsChannel) {
  Answers answers;
  auto channel = std::make_shared<int>(0);
  std::weak_ptr<int> channel_alive = channel;
  {
    Responder responder([&answers, channel](int status, std::string body) {
      answers.got.emplace_back(status, std::move(body));
    });
    // Only the callback's capture now keeps channel alive, so channel_alive shows whether that
    // callback outlives the responder after leave_unanswered.
    channel.reset();
    responder.leave_unanswered();
    responder.reject("too late");
  }
  EXPECT_TRUE(answers.got.empty());
  EXPECT_FALSE(channel_alive.expired());
}

}  // namespace
}  // namespace shell
