#include "shell/one_answer.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "shell/invoke.hpp"

namespace shell {
namespace {

TEST(OneAnswer, TheFirstAnswerWinsAcrossThreads) {
  OneAnswer<int> channel;
  std::thread first([sender = channel.sender()] { sender.send(1); });
  first.join();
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
    Responder copy = responder;
    copy.resolve({{"a", 1}});
    responder.reject("too late");
  }
  {
    Responder dropped(answers.respond());
  }
  {
    Responder rejected(answers.respond());
    rejected.reject("bad \xff byte");
  }
  ASSERT_EQ(answers.got.size(), 3u);
  EXPECT_EQ(answers.got[0], std::make_pair(200, std::string(R"({"a":1})")));
  EXPECT_EQ(answers.got[1],
            std::make_pair(500, std::string("\"the command ended without an answer\"")));
  EXPECT_EQ(answers.got[2].first, 400);
  EXPECT_EQ(answers.got[2].second, "\"bad \xef\xbf\xbd byte\"");
}

}  // namespace
}  // namespace shell
