#include "ui/Application.h"

#include <exception>
#include <stdexcept>

#include "ui/Form.h"

namespace qv {
namespace {
std::atomic<Application*> current{nullptr};
}  // namespace

Application::Application() : uiThread_(std::this_thread::get_id()) {
  Application* expected = nullptr;
  if (!current.compare_exchange_strong(expected, this)) {
    throw std::logic_error("an application exists already");
  }
  // The registry layer's plain box goes through the application, unless the
  // caller (a test) installed its own.
  if (!Platform::Services().showPlainMessage) {
    PlatformServices services = Platform::Services();
    services.showPlainMessage = PlainMessageDisplay();
    Platform::Install(services);
  }
}

Application::~Application() {
  CloseQueue();
  current = nullptr;
}

void Application::CloseQueue() {
  // Senders still waiting are released: their calls will never run.
  std::deque<Posted> abandoned;
  {
    std::lock_guard lock(queueMutex_);
    closing_ = true;
    abandoned.swap(queue_);
  }
  for (Posted& posted : abandoned) {
    if (posted.done) posted.done->set_value(false);
  }
}

Application& Application::Current() {
  Application* app = current.load();
  if (app == nullptr) throw std::logic_error("no application");
  return *app;
}

Application* Application::CurrentOrNull() { return current.load(); }

bool Application::ProcessMessagesUntil(const std::function<bool()>& done,
                                       std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    ProcessMessages();
    if (done()) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    // Short waits: done() may turn true through another thread without a message.
    WaitForWork(std::min(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now),
                         std::chrono::milliseconds(10)));
  }
}

void Application::ShowError(const std::string& text) {
  MessageBox(WithFullStop(text), title_, MessageKind::Error, MessageButtons::Ok);
}

std::string Application::WithFullStop(const std::string& text) {
  // Unsigned: the last byte of a multi-byte UTF-8 character is 0x80 or more,
  // and every non-ASCII character sorts after ".".
  if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) {
    return text + ".";
  }
  return text;
}

bool Application::RunGuarded(const std::function<void()>& handler) {
  struct Running {
    int& count;
    explicit Running(int& running) : count(running) { ++count; }
    ~Running() { --count; }
  } running(handlersRunning_);
  try {
    handler();
    return true;
  } catch (const std::exception& error) {
    ShowError(error.what());
  } catch (...) {
    // Nothing may escape into the message loop: on Windows it would unwind
    // through system code.
    ShowError("An unexpected error occurred");
  }
  return false;
}

PlainMessageHandler Application::PlainMessageDisplay() {
  return [](const std::string& text) {
    Application& app = Current();
    app.MessageBox(text, app.Title(), MessageKind::Plain, MessageButtons::Ok);
  };
}

void Application::Post(std::function<void()> fn) { Enqueue(Posted{std::move(fn), nullptr}); }

bool Application::Send(std::function<void()> fn) {
  if (IsUIThread()) {
    RunPosted();
    return RunGuarded(fn);
  }
  auto done = std::make_shared<std::promise<bool>>();
  std::future<bool> result = done->get_future();
  Enqueue(Posted{std::move(fn), done});
  return result.get();
}

void Application::Enqueue(Posted posted) {
  std::lock_guard lock(queueMutex_);
  if (closing_) {
    if (posted.done) posted.done->set_value(false);
    return;
  }
  queue_.push_back(std::move(posted));
  // Under the lock: CloseQueue, which destructors call first, waits for it,
  // so the wake-up never reaches a half-destroyed application.
  WakeUp();
}

int Application::RunPosted() {
  int ran = 0;
  for (;;) {
    Posted next;
    {
      std::lock_guard lock(queueMutex_);
      if (queue_.empty()) return ran;
      next = std::move(queue_.front());
      queue_.pop_front();
    }
    const bool ok = RunGuarded(next.fn);
    if (next.done) next.done->set_value(ok);
    ++ran;
  }
}

bool Application::HasPosted() const {
  std::lock_guard lock(queueMutex_);
  return !queue_.empty();
}

void Application::ShowForm(Form&) {}

ModalResult Application::ShowModal(Form& form) {
  if (form.IsModal()) throw std::logic_error("form " + form.Name() + " is shown modally already");
  form.modalResult_ = ModalResult::None;
  form.SetModal(true);
  struct EndModal {
    Form& form;
    ~EndModal() {
      form.SetModal(false);
      form.SetVisible(false);
    }
  } endModal{form};
  ShowForm(form);
  form.SetVisible(true);
  if (form.OnShow) form.OnShow();
  RunModalLoop(form);
  return form.GetModalResult() == ModalResult::None ? ModalResult::Cancel : form.GetModalResult();
}

void Application::FormClosed(Form& form) {
  if (&form == mainForm_) Terminate();
}

}  // namespace qv
