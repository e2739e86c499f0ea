#include "frame_navigation/sub_frame_decision.hpp"

#include <gtest/gtest.h>

namespace ume {
namespace {

using enum SubFrameDecision;

struct Case {
  const char* url;
  SubFrameDecision expected;
};

class SubFrameDecisionTest : public ::testing::TestWithParam<Case> {};

TEST_P(SubFrameDecisionTest, JudgesByTheSchemeAlone) {
  EXPECT_EQ(decide_sub_frame_navigation(GetParam().url), GetParam().expected) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SubFrameDecisionTest,
    ::testing::Values(
        // Web pages of any host and port stay, as do data and blobs.
        Case{"https://elsewhere.example:8443/frame", Allow},
        Case{"http://elsewhere.example/", Allow}, Case{"HTTPS://SITE.TEST/x", Allow},
        Case{"data:text/html,<p>x", Allow}, Case{"blob:null/0d3e", Allow},
        Case{"blob:https://site.test/0d3e", Allow},
        // Empty documents, exactly.
        Case{"about:blank", Allow}, Case{"about:srcdoc", Allow}, Case{"ABOUT:blank", Allow},
        Case{"about:blank#x", Cancel}, Case{"about:blank?x", Cancel},
        Case{"about:srcdoc#x", Cancel}, Case{"about:config", Cancel},
        // Mail and telephone go to the system.
        Case{"mailto:someone@example.com", HandOver}, Case{"tel:+15550100", HandOver},
        Case{"MAILTO:x@example.com", HandOver},
        // The shell's files, files on disk and everything else are refused.
        Case{"app://localhost/index.html", Cancel}, Case{"file:///etc/passwd", Cancel},
        Case{"javascript:alert(1)", Cancel}, Case{"sms:+15550100", Cancel},
        Case{"ws://site.test/", Cancel}, Case{"ipc://localhost/", Cancel},
        // Not a URL at all.
        Case{"", Cancel}, Case{"no scheme", Cancel}, Case{"https://", Cancel}));

}  // namespace
}  // namespace ume
