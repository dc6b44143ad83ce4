// The application: the top-level error display, message box scripts, the
// hand-off of calls to the UI thread from other threads, and test hooks.
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/Platform.h"
#include "platform/registry/uRegistry.h"
#include "ui/Form.h"
#include "ui/HeadlessApplication.h"

namespace qv {
namespace {

using Texts = std::vector<std::string>;
using std::chrono::milliseconds;

// WithFullStop compares the last byte with '.' (0x2E) and appends a full stop only when that byte
// is greater. So "Invalid data type" (last byte 'e') gets one. '?' (0x3F), '/' (0x2F) and '5'
// (0x35) also get one. '!' (0x21), ')' (0x29), '-' (0x2D), ' ' (0x20) and '\n' do not, and an
// empty text stays empty. The last byte of "é" in UTF-8 is 0xA9, which the test expects to be
// compared as unsigned, so it gets a stop.
TEST(FullStop, AppendedWhenTheLastCharacterSortsAfterTheFullStop) {
  struct Case {
    const char* text;
    const char* shown;
  };
  for (const Case& c : {
           Case{"", ""},
           Case{"Failed to get data for 'Startup'", "Failed to get data for 'Startup'"},  // "'" is 0x27
           Case{"Invalid data type", "Invalid data type."},
           Case{"Done.", "Done."},
           Case{"Really?", "Really?."},  // '?' comes after '.'
           Case{"Stop!", "Stop!"},
           Case{"(none)", "(none)"},
           Case{"a-", "a-"},
           Case{"C:\\Backup/", "C:\\Backup/."},
           Case{"Error 5", "Error 5."},
           Case{"Access is denied.\r\n", "Access is denied.\r\n"},
           Case{"trailing ", "trailing "},
           Case{"Caf\xC3\xA9", "Caf\xC3\xA9."},  // the last byte of a UTF-8 character is not negative
       }) {
    EXPECT_EQ(Application::WithFullStop(c.text), c.shown) << "'" << c.text << "'";
  }
}

// Each test gets its own headless application titled "Quorvane", and the tests expect that title
// as the caption of the boxes it records.
class ApplicationTest : public ::testing::Test {
 protected:
  ApplicationTest() { app_.SetTitle("Quorvane"); }
  HeadlessApplication app_;
};

// RunGuarded returns false when the handler throws, leaves the rest of the handler unrun, and
// records an error box with an Ok button. This holds even for a thrown int, which is no exception
// class. The quoted name ends in "'", which sorts below '.', so no stop is added.
TEST_F(ApplicationTest, AnErrorEscapingAHandlerIsShownWithTitleErrorIconAndOk) {
  bool after = false;
  EXPECT_FALSE(app_.RunGuarded([&] {
    throw RegistryError("Invalid data type for 'Shared DLLs'");
    after = true;
  }));
  EXPECT_FALSE(after);
  EXPECT_TRUE(app_.RunGuarded([] {}));
  EXPECT_FALSE(app_.RunGuarded([] { throw 42; }));
  ASSERT_EQ(app_.MessageBoxes().size(), 2u);
  const MessageBoxRecord& box = app_.MessageBoxes()[0];
  EXPECT_EQ(box.text, "Invalid data type for 'Shared DLLs'") << "a quote sorts before the full stop";
  EXPECT_EQ(box.caption, "Quorvane");
  EXPECT_EQ(box.kind, MessageKind::Error);
  EXPECT_EQ(box.buttons, MessageButtons::Ok);
  EXPECT_EQ(app_.MessageBoxes()[1].kind, MessageKind::Error) << "anything thrown is shown";
}

// With empty platform services, the application installs its own plain-message box while it lives
// and removes it when destroyed. If the platform already has a showPlainMessage, the application
// leaves it in place and records nothing.
TEST(PlainMessages, TheApplicationInstallsThePlatformsPlainBoxUnlessOneIsThere) {
  ScopedPlatform none{PlatformServices{}};
  {
    HeadlessApplication app;
    app.SetTitle("Quorvane");
    Platform::ShowPlainMessage("Access is denied.\r\n");
    ASSERT_EQ(app.MessageBoxes().size(), 1u);
    EXPECT_EQ(app.MessageBoxes()[0].text, "Access is denied.\r\n") << "no full stop rule";
    EXPECT_EQ(app.MessageBoxes()[0].caption, "Quorvane");
    EXPECT_EQ(app.MessageBoxes()[0].kind, MessageKind::Plain);
  }
  EXPECT_THROW(Platform::ShowPlainMessage("x"), std::logic_error) << "no application to show it";
  Texts own;
  ScopedPlatform mine{PlatformServices{.showPlainMessage = [&](const std::string& text) { own.push_back(text); }}};
  HeadlessApplication app;
  Platform::ShowPlainMessage("kept");
  EXPECT_EQ(own, Texts{"kept"});
  EXPECT_TRUE(app.MessageBoxes().empty());
}

// Queued answers and responders are used in order, one per box. After that, Yes/No boxes answer No
// until SetDefaultYesNo, and Ok boxes answer Ok. A queued Yes for an Ok-only box throws and leaves
// no record, which is why five boxes are recorded and not six.
TEST_F(ApplicationTest, MessageBoxesFollowTheScriptThenTheDefaults) {
  std::ostringstream echo;
  app_.SetEcho(&echo);
  app_.QueueAnswer(MessageAnswer::Yes);
  app_.QueueResponder([](const MessageBoxRecord& box) {
    EXPECT_EQ(box.text, "Second?");
    return MessageAnswer::No;
  });
  const char* question = "Are your sure want to terminated this progress?";
  EXPECT_EQ(app_.MessageBox(question, "Quorvane", MessageKind::Confirmation, MessageButtons::YesNo),
            MessageAnswer::Yes);
  EXPECT_EQ(app_.MessageBox("Second?", "Q", MessageKind::Confirmation, MessageButtons::YesNo),
            MessageAnswer::No);
  EXPECT_EQ(app_.MessageBox("Third?", "Q", MessageKind::Confirmation, MessageButtons::YesNo),
            MessageAnswer::No) << "default for Yes/No";
  app_.SetDefaultYesNo(MessageAnswer::Yes);
  EXPECT_EQ(app_.MessageBox("Fourth?", "Q", MessageKind::Confirmation, MessageButtons::YesNo),
            MessageAnswer::Yes);
  EXPECT_EQ(app_.MessageBox("Backup Finished", "Q", MessageKind::Information, MessageButtons::Ok),
            MessageAnswer::Ok);
  app_.QueueAnswer(MessageAnswer::Yes);
  EXPECT_THROW(app_.MessageBox("Backup Finished", "Q", MessageKind::Information, MessageButtons::Ok),
               std::logic_error) << "an answer the box has no button for";
  ASSERT_EQ(app_.MessageBoxes().size(), 5u);
  EXPECT_EQ(app_.MessageBoxes()[0].answer, MessageAnswer::Yes);
  EXPECT_EQ(echo.str().substr(0, 10), "Quorvane: ");
}

// In the echo, "\r\r" becomes two newlines and "\r\n" becomes one, and each box ends with a
// newline after its caption and text.
TEST_F(ApplicationTest, EchoedBoxesBreakTheirLinesWithNewlines) {
  std::ostringstream echo;
  app_.SetEcho(&echo);
  app_.MessageBox("Done.\r\rThe undo file is u.reg\r\nLast", "Quorvane", MessageKind::Information,
                  MessageButtons::Ok);
  EXPECT_EQ(echo.str(), "Quorvane: Done.\n\nThe undo file is u.reg\nLast\n");
}

// Post only queues a call. A pump runs the queue first in, first out, including calls posted
// during the pump, so "c" runs after "b". A call that throws is shown with a stop appended
// ("boom." ), and the calls after it still run.
TEST_F(ApplicationTest, PostedCallsRunInOrderAtTheNextPumpIncludingThoseTheyPost) {
  Texts ran;
  app_.Post([&] {
    ran.push_back("a");
    app_.Post([&] { ran.push_back("c"); });
  });
  app_.Post([&] {
    ran.push_back("b");
    throw std::runtime_error("boom");
  });
  EXPECT_TRUE(ran.empty());
  app_.ProcessMessages();
  EXPECT_EQ(ran, (Texts{"a", "b", "c"}));
  ASSERT_EQ(app_.MessageBoxes().size(), 1u) << "a failing call is shown, the others still run";
  EXPECT_EQ(app_.MessageBoxes()[0].text, "boom.");
}

// Send blocks the worker until the UI thread runs the call. It returns true on success and false
// when the call throws, so sendResult goes 1, then 1 + 20 = 21. The wait condition (>= 10) holds
// only after the second Send has returned. The earlier Post runs before the first Send's call.
TEST_F(ApplicationTest, SendFromAWorkerWaitsForTheUiThreadAndKeepsTheOrder) {
  Texts ran;  // touched on the UI thread only
  std::atomic<int> sendResult{-1};
  std::thread worker([&] {
    app_.Post([&] { ran.push_back("progress " + std::to_string(ran.size())); });
    const bool ok = app_.Send([&] { ran.push_back("finished"); });
    sendResult = ok ? 1 : 0;
    const bool failed = app_.Send([&] { throw std::runtime_error("handler failed"); });
    sendResult = sendResult + (failed ? 10 : 20);
  });
  EXPECT_TRUE(app_.ProcessMessagesUntil([&] { return sendResult >= 10; }, milliseconds(10000)));
  worker.join();
  EXPECT_EQ(ran, (Texts{"progress 0", "finished"}));
  EXPECT_EQ(sendResult, 21) << "the first Send succeeded, the second reported its error";
  ASSERT_EQ(app_.MessageBoxes().size(), 1u);
  EXPECT_EQ(app_.MessageBoxes()[0].text, "handler failed.");
}

// On the UI thread, Send first drains what is already posted, then runs its own call at once
// without waiting.
TEST_F(ApplicationTest, SendOnTheUiThreadRunsWhatIsQueuedFirstThenAtOnce) {
  Texts ran;
  app_.Post([&] { ran.push_back("posted"); });
  EXPECT_TRUE(app_.Send([&] { ran.push_back("sent"); }));
  EXPECT_EQ(ran, (Texts{"posted", "sent"}));
}

// Exposes the protected HasPosted, so the test can wait until the worker's Send is queued before
// destroying the application.
class ProbeApplication : public HeadlessApplication {
 public:
  using HeadlessApplication::HasPosted;
};

TEST(ApplicationLifetime, ASenderIsReleasedWhenTheApplicationEnds) {
  auto app = std::make_unique<ProbeApplication>();
  ProbeApplication* raw = app.get();
  std::atomic<int> result{-1};
  std::thread worker([&] { result = raw->Send([] {}) ? 1 : 0; });
  while (!raw->HasPosted()) std::this_thread::yield();
  // The application is destroyed while the worker is still blocked in Send. This must release the
  // worker with false, or the join below would hang.
  app.reset();
  worker.join();
  EXPECT_EQ(result, 0);
}

// Current throws when no application exists, and constructing a second application while one lives
// throws logic_error.
TEST(ApplicationLifetime, OneApplicationAtATime) {
  EXPECT_THROW(Application::Current(), std::logic_error);
  HeadlessApplication app;
  EXPECT_EQ(&Application::Current(), &app);
  EXPECT_THROW(HeadlessApplication(), std::logic_error);
}

// ProcessMessagesUntil returns false once the timeout passes with the condition still false. It
// returns true when a call posted later from another thread makes the condition true.
TEST_F(ApplicationTest, WaitingForAConditionGivesUpAtTheTimeout) {
  EXPECT_FALSE(app_.ProcessMessagesUntil([] { return false; }, milliseconds(30)));
  std::atomic<bool> set{false};
  std::thread worker([&] {
    std::this_thread::sleep_for(milliseconds(20));
    app_.Post([&] { set = true; });
  });
  EXPECT_TRUE(app_.ProcessMessagesUntil([&] { return set.load(); }, milliseconds(10000)));
  worker.join();
}

// The shape of a scan test: a hook presses Stop at the third pump.
TEST_F(ApplicationTest, HooksRunAtEveryPumpWithItsCount) {
  // The hook receives the pump count starting at 1. At count 3 it answers Yes to its own box, so
  // the loop stops after three items.
  bool stopRequested = false;
  int pumpsSeen = 0;
  app_.AddProcessMessagesHook([&](int count) {
    pumpsSeen = count;
    if (count == 3) {
      app_.QueueAnswer(MessageAnswer::Yes);
      stopRequested = app_.MessageBox("Stop?", "Quorvane", MessageKind::Confirmation,
                                      MessageButtons::YesNo) == MessageAnswer::Yes;
    }
  });
  int items = 0;
  while (!stopRequested && items < 10) {
    ++items;
    app_.ProcessMessages();
  }
  EXPECT_EQ(items, 3);
  EXPECT_EQ(pumpsSeen, 3);
  EXPECT_EQ(app_.ProcessMessagesCount(), 3);
}

// Run shows the main form by default and records it as MainForm.
TEST_F(ApplicationTest, RunShowsTheMainFormUnlessToldNotTo) {
  Form main{"fmMain"};
  app_.Run(main);
  EXPECT_TRUE(main.Visible());
  EXPECT_EQ(app_.MainForm(), &main);
}

}  // namespace
}  // namespace qv
