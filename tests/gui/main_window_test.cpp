// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on the offscreen platform, a view of a real session controller whose thread
// runs behind it, with a pty as the phone where bytes matter, a recording tone player and a key
// state that the test drives. Whatever the controller does reaches the window as queued events,
// so the tests wait for what they expect while the window's events are processed.

#include "gui/main_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>

#include "core/clock.h"
#include "core/stderr_diagnostics.h"
#include "devices/scripted_console.h"
#include "gui/com_port_list.h"
#include "gui/mode_editor.h"
#include "gui/status_mailbox.h"
#include "input/orientation_view.h"
#include "modes/program_settings.h"
#include "modes/settings.h"
#include "platform/open_input_backend.h"
#include "quorvex_version.h"
#include "session/session_controller.h"
#include "support/fake_key_state.h"
#include "support/patience.h"
#include "support/recording_backend.h"
#include "support/recording_tone.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

using namespace quorvex;

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Tone = RecordingTone::Tone;

namespace {

// A console that answers as the phone's does: a fresh prompt for a carriage return, the
// barrier's reply, and the echo of the pause-key choice.
std::string PhoneAnswer(const std::string& line) {
  if (line == "\r") return "\r\n>>> ";
  if (line.ends_with("print 'kupa'\r")) return "kupa\r\n>>> ";
  if (line.starts_with("pause_key=")) return line.substr(0, line.size() - 1) + "\r\n>>> ";
  return "";
}

class MainWindowTest : public ::testing::Test {
 protected:
  TempDir dir;
  RecordingTone tone;
  FakeKeyState keys;
  FakeKeyState pointer;
  RecordingBackend input;
  SteadyClock clock;
  NullDiagnostics diag;
  std::vector<std::string> messages;
  std::mutex ports_mutex;
  std::vector<std::string> ports;  // what the search lists; guarded by ports_mutex
  StatusMailbox statuses;
  std::unique_ptr<SessionController> controller;
  std::unique_ptr<MainWindow> form;

  void TearDown() override {
    if (controller) controller->Shutdown();
    form.reset();
    controller.reset();
  }

  void WriteConf(const std::string& text) { std::ofstream(dir.File("conf.ini")) << text; }

  // As the program starts: the settings read once, the controller, the window, then the start.
  void Make(const std::string& input_name = "recorder",
            const std::function<void(MainWindowEnv&)>& adjust = {}) {
    const ProgramSettings settings = LoadProgramSettings(dir.File("conf.ini"));
    controller = std::make_unique<SessionController>(
        ControllerEnv{tone, input, keys, diag, clock,
                      [this](int) {
                        std::lock_guard lock(ports_mutex);
                        return ports;
                      }},
        ControllerSettingsOf(settings), [this](const ControllerStatus& s) { statuses.Put(s); });
    MainWindowEnv env{*controller,
                      statuses,
                      pointer,
                      input_name,
                      settings,
                      dir.path.string(),
                      [this](const std::string& title, const std::string& text) {
                        messages.push_back(title + ": " + text);
                      }};
    if (adjust) adjust(env);
    form = std::make_unique<MainWindow>(std::move(env));
    controller->SetAssertionSink([this](const std::string& text) {
      QMetaObject::invokeMethod(form.get(), [this, text] { form->ShowAssertion(text); });
    });
    controller->Start();
    Settle();
    tone.Take();
  }

  // As the program ends: the controller stopped, then the window's settings saved.
  void Quit() {
    controller->Shutdown();
    ASSERT_TRUE(SaveProgramSettings(dir.File("conf.ini"), form->CurrentSettings()));
  }

  // A console that answers as the phone's, found by the search; the script runs on it, paused.
  std::unique_ptr<ScriptedConsole> StartPhone() {
    auto phone = std::make_unique<ScriptedConsole>(PhoneAnswer);
    {
      std::lock_guard lock(ports_mutex);
      ports = {phone->Path()};
    }
    if (!form) Make();
    EXPECT_TRUE(Eventually([&] { return form->status.state == LinkState::kPaused; }));
    EXPECT_TRUE(phone->WaitTyped("pause_key=302\r", kPatientMs));
    Settle();
    tone.Take();
    return phone;
  }

  // Returns once the controller has run every command sent before: it runs them in order, and
  // the auto-connect flag comes back in the status.
  void Barrier() {
    const bool ticked = form->status.auto_connect;
    controller->SetAutoConnect(!ticked);
    EXPECT_TRUE(Eventually([&] { return form->status.auto_connect == !ticked; }));
    controller->SetAutoConnect(ticked);
    EXPECT_TRUE(Eventually([&] { return form->status.auto_connect == ticked; }));
  }

  // Processes the window's events until `done` holds, or for a while.
  bool Eventually(const std::function<bool()>& done, int ms = kPatientMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      QCoreApplication::processEvents();
      SleepMs(2);
    }
    return true;
  }
  void Settle() {
    for (int i = 0; i < 5; ++i) {
      QCoreApplication::processEvents();
      SleepMs(2);
    }
  }

  template <typename W>
  W* Find(const char* name) {
    return form->findChild<W*>(QString::fromLatin1(name));
  }
};

TEST_F(MainWindowTest, FirstStartWithoutSettingsSearchesForThePhone) {
  Make();
  EXPECT_TRUE(Eventually(
      [&] { return form->lConnected->text() == QStringLiteral("Searching device..."); }));
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Quorvex  ") + QLatin1String(kVersion));
  // The application's own icon, not the desktop's generic one, also where no theme has it.
  EXPECT_FALSE(form->windowIcon().pixmap(64, 64).isNull());
  EXPECT_FALSE(form->sbSmooth->toolTip().isEmpty());
  EXPECT_TRUE(form->cbAuto_connect->isChecked());
  EXPECT_TRUE(form->status.auto_connect);
  EXPECT_FALSE(form->bConnect->isEnabled());
  EXPECT_TRUE(form->lSearchHint->isVisibleTo(form.get()));
  // With the Device box on "Automatic", every kind the program can use, with its guide.
  for (const char* guide : {"microbit.md", "bluetooth.md", "plain_stream.md"}) {
    EXPECT_TRUE(form->lSearchHint->text().contains(QLatin1String(guide))) << guide;
  }
  EXPECT_EQ(form->cbPauseKey->count(), 26);
  EXPECT_EQ(form->cbPauseKey->itemText(0), QStringLiteral("Keyboard"));
  EXPECT_EQ(form->cbPauseKey->itemText(25), QStringLiteral("KeyGallery"));
  EXPECT_EQ(form->CurrentSettings().main.pause_key, 'P');
  EXPECT_FALSE(form->lNoInput->isVisibleTo(form.get()));
  // Nothing waits for a device here: the status timer sleeps until the editor needs it.
  EXPECT_TRUE(Eventually([&] { return !form->status_timer->isActive(); }));
  EXPECT_THAT(messages, IsEmpty());
}

TEST_F(MainWindowTest, SaysPlainlyWhenNoInputCanBeMade) {
  Make("none");
  EXPECT_TRUE(form->lNoInput->isVisibleTo(form.get()));
  EXPECT_EQ(form->lNoInput->text(),
            QStringLiteral("No input: no X display and no writable /dev/uinput"));
}

// A conf.ini that cannot keep the settings is said in the window at start, and is left as it is
// at the close.
TEST_F(MainWindowTest, SettingsThatCannotBeKeptAreSaidAtStart) {
  const std::string conf = dir.File("conf.ini");
  const struct {
    const char* what;
    std::function<void()> make;
    const char* said;
  } cases[] = {
      {"a folder", [&] { std::filesystem::create_directory(conf); }, "it is not a regular file"},
      {"a fifo", [&] { ASSERT_EQ(mkfifo(conf.c_str(), 0644), 0); }, "it is not a regular file"},
      {"read-only",
       [&] {
         WriteConf("[Main]\nsound=0\n");
         ASSERT_EQ(chmod(conf.c_str(), 0444), 0);
       },
       "is read-only"},
  };
  for (const auto& c : cases) {
    c.make();
    struct stat before {};
    ASSERT_EQ(lstat(conf.c_str(), &before), 0);
    Make("recorder", [&](MainWindowEnv& env) { env.settings_problems = ConfIniProblems(conf); });
    EXPECT_TRUE(form->lNoInput->isVisibleTo(form.get())) << c.what;
    const std::string text = form->lNoInput->text().toStdString();
    EXPECT_THAT(text, HasSubstr("The settings cannot be kept: " + conf)) << c.what;
    EXPECT_THAT(text, HasSubstr(c.said)) << c.what;
    form->close();
    TearDown();
    // The program's save at the close refuses it, and leaves it as it was.
    EXPECT_FALSE(SaveProgramSettings(conf, LoadProgramSettings(conf))) << c.what;
    struct stat after {};
    ASSERT_EQ(lstat(conf.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode) << c.what;
    EXPECT_EQ(after.st_ino, before.st_ino) << c.what << ": replaced at the close";
    EXPECT_EQ(after.st_size, before.st_size) << c.what;
    std::filesystem::remove_all(conf);
  }
}

// Each permission state gets the advice that works on a Debian desktop, and no other.
TEST_F(MainWindowTest, AdvisesWhatMakesInputReachEveryWindow) {
  struct Case {
    const char* what;
    const char* input_name;
    bool uinput_unusable;
    bool wayland;
    std::vector<std::string> says;
    std::vector<std::string> not_says;
  };
  const std::string rule = kUinputRulePath;
  const std::string guide = QUORVEX_SOURCE_DIR "/docs/permissions.md";
  const std::vector<Case> cases = {
      {"X11 with XTest", "X11", false, false, {}, {}},
      {"Wayland with uinput", "uinput", false, true, {}, {}},
      {"Wayland, uinput denied, XTest through Xwayland",
       "X11",
       true,
       true,
       {"reaches only X11 windows", "sudo modprobe uinput", rule, "log out and in again",
        "only together with a rule", guide},
       {}},
      {"Xwayland, uinput not even wanted",
       "X11",
       false,
       true,
       {"reaches only X11 windows"},
       {"modprobe"}},
      {"no display, uinput denied",
       "none",
       true,
       false,
       {"No input", "sudo modprobe uinput", rule, guide},
       {"X11 windows"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form.reset();
    controller.reset();
    Make(c.input_name, [&](MainWindowEnv& env) {
      env.uinput_unusable = c.uinput_unusable;
      env.wayland_session = c.wayland;
    });
    const std::string text = form->lNoInput->text().toStdString();
    EXPECT_EQ(form->lNoInput->isVisibleTo(form.get()), !c.says.empty()) << text;
    for (const std::string& part : c.says) EXPECT_NE(text.find(part), std::string::npos) << text;
    for (const std::string& part : c.not_says)
      EXPECT_EQ(text.find(part), std::string::npos) << text;
    // The group alone is never offered: Debian gives it the input devices, not /dev/uinput.
    EXPECT_EQ(text.find("usermod"), std::string::npos) << text;
  }
}

TEST_F(MainWindowTest, StatusLineShowsTheControllersState) {
  struct Case {
    LinkState state;
    bool auto_connect;
    const char* text;
    bool hint;
    const char* button;
    bool button_enabled;
  };
  const Case cases[] = {
      {LinkState::kDisconnected, false, "Disconnected", false, "Connect", true},
      {LinkState::kSearching, true, "Searching device...", true, "Connect", false},
      {LinkState::kConnected, true, "Connected", false, "Disconnect", true},
      {LinkState::kPaused, true, "Paused!", false, "Disconnect", true},
      {LinkState::kRunning, false, "Running...", false, "Disconnect", true},
  };
  Make();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ControllerStatus status;
    status.state = c.state;
    status.auto_connect = c.auto_connect;
    form->ShowStatus(status);
    EXPECT_EQ(form->lConnected->text(), QString::fromLatin1(c.text));
    EXPECT_EQ(form->lSearchHint->isVisibleTo(form.get()), c.hint);
    EXPECT_EQ(form->bConnect->text(), QString::fromLatin1(c.button));
    // "Disconnect" is there while connected, whatever "Auto connect" says.
    EXPECT_EQ(form->bConnect->isEnabled(), c.button_enabled);
    EXPECT_EQ(form->cbAuto_connect->isChecked(), c.auto_connect);
    EXPECT_EQ(form->bPause->isEnabled(),
              c.state != LinkState::kDisconnected && c.state != LinkState::kSearching);
  }
}

TEST_F(MainWindowTest, TheReasonALinkEndedIsSaidInPlainWords) {
  struct Case {
    LinkReason reason;
    const char* detail;
    const char* text;
  };
  const QString guide = QStringLiteral(QUORVEX_SOURCE_DIR) + QStringLiteral("/docs/permissions.md");
  const std::string denied =
      "Cannot open /dev/rfcomm0: permission denied: join the dialout "
      "group, then log in again (guide: " +
      guide.toStdString() + ")";
  const Case cases[] = {
      {LinkReason::kCannotOpen, "Permission denied", denied.c_str()},
      {LinkReason::kCannotOpen, "No such file or directory",
       "Cannot open /dev/rfcomm0: no such file or directory"},
      {LinkReason::kLinkLost, "", "The link to /dev/rfcomm0 was lost"},
      {LinkReason::kScriptFailed, "SyntaxError: invalid syntax",
       "The console on /dev/rfcomm0 did not run the script: SyntaxError: invalid syntax"},
      {LinkReason::kNotTheDevice, "", "/dev/rfcomm0 sends nothing the program can read"},
  };
  Make();
  for (const Case& c : cases) {
    ControllerStatus status;
    status.state = LinkState::kSearching;
    status.reason = c.reason;
    status.reason_port = "/dev/rfcomm0";
    status.reason_detail = c.detail;
    form->ShowStatus(status);
    EXPECT_EQ(form->lReason->text().toStdString(), c.text);
    EXPECT_TRUE(form->lReason->isVisibleTo(form.get()));
  }
}

TEST_F(MainWindowTest, ARulesCommandThatCannotStartIsToldUntilTheStatusDropsIt) {
  Make();
  ControllerStatus status;
  status.state = LinkState::kRunning;
  form->ShowStatus(status);
  EXPECT_FALSE(form->lCommandFailed->isVisibleTo(form.get()));
  status.failed_command = "no-such-program --flag";
  status.failed_command_reason = "No such file or directory";
  form->ShowStatus(status);
  EXPECT_TRUE(form->lCommandFailed->isVisibleTo(form.get()));
  EXPECT_EQ(form->lCommandFailed->text().toStdString(),
            "A rule's command cannot be started: no-such-program --flag (No such file or "
            "directory). The rule tries again at longer intervals.");
  status.failed_command.clear();
  form->ShowStatus(status);
  EXPECT_FALSE(form->lCommandFailed->isVisibleTo(form.get()));
}

TEST_F(MainWindowTest, PortListFollowsThePathNotThePosition) {
  Make();
  ControllerStatus status;
  status.ports = {"/dev/rfcomm0", "/dev/ttyACM0"};
  form->ShowStatus(status);
  form->port_list->SelectPath("/dev/ttyACM0");
  status.ports = {"/dev/rfcomm0", "/dev/rfcomm1", "/dev/ttyACM0"};
  form->ShowStatus(status);
  EXPECT_EQ(form->port_list->SelectedPath(), "/dev/ttyACM0");

  // A port that cannot be used is listed below the others with why, and cannot be chosen.
  status.unavailable_ports = {{"/dev/ttyUSB0", "permission denied: join the dialout group"}};
  form->ShowStatus(status);
  auto* item = Find<QLabel>("rgCOMUnavailable0");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(),
            QStringLiteral("USB serial (ttyUSB0): permission denied: join the dialout group"));
  EXPECT_FALSE(item->isEnabled());
  EXPECT_EQ(form->port_list->Count(), 3);
  EXPECT_EQ(form->port_list->SelectedPath(), "/dev/ttyACM0");
}

TEST_F(MainWindowTest, TheReadoutShowsTheSampleOnTheBars) {
  Make();
  form->show();
  ControllerStatus status;
  status.state = LinkState::kRunning;
  status.sample = {120, -200, 700};
  status.sample_label = "Acc x: 120\nAcc y: -200\nAcc z: 700";
  form->ShowStatus(status);
  EXPECT_TRUE(Eventually(
      [&] { return form->lAcc->text() == QStringLiteral("Acc x: 120\nAcc y: -200\nAcc z: 700"); }));
  EXPECT_EQ(form->tbX->value(), 120);
  EXPECT_EQ(form->tbY->value(), 200);
  EXPECT_EQ(form->tbZ->value(), -600);  // the bar's end
  // The phone may send any 32-bit value: the most negative one still shows at the top end.
  status.sample = {0, INT32_MIN, INT32_MIN};
  form->ShowStatus(status);
  EXPECT_TRUE(Eventually([&] { return form->tbY->value() == 600; }));
  EXPECT_EQ(form->tbZ->value(), 600);
}

// The controller's statuses in a burst, from its thread: the window paints the readout at most
// ten times a second while shown, never while hidden or minimised, and always ends on the newest.
TEST_F(MainWindowTest, TheReadoutRepaintsAtMostTenTimesASecondAndOnlyWhenSeen) {
  Make();
  controller->Shutdown();  // the test alone sends statuses
  Settle();
  int paints = 0;
  QString last_painted;
  const auto count_paints = [&] {
    if (form->lAcc->text() != last_painted) {
      last_painted = form->lAcc->text();
      ++paints;
    }
  };
  // Statuses from another thread, one a millisecond, while the window runs its loop.
  const auto burst = [&](int first, int count) {
    std::atomic<bool> done{false};
    std::thread controller_side([&] {
      for (int i = first; i < first + count; ++i) {
        ControllerStatus status;
        status.state = LinkState::kRunning;
        status.sample = {i, 0, 0};
        status.sample_label = "Acc x: " + std::to_string(i);
        statuses.Put(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      done = true;
    });
    while (!done) {
      QCoreApplication::processEvents();
      count_paints();
    }
    controller_side.join();
  };

  // Hidden (as in the tray): nothing is painted.
  const QString before = form->lAcc->text();
  burst(1, 200);
  Settle();
  EXPECT_EQ(form->lAcc->text(), before);
  // Shown: the newest is there at once.
  form->show();
  EXPECT_TRUE(Eventually([&] { return form->lAcc->text() == QStringLiteral("Acc x: 200"); }));

  // Shown, a burst of 300 statuses: few paints for the time it took, the newest at the end.
  paints = 0;
  last_painted = form->lAcc->text();
  const auto start = std::chrono::steady_clock::now();
  burst(1000, 300);
  EXPECT_TRUE(Eventually([&] {
    count_paints();
    return form->lAcc->text() == QStringLiteral("Acc x: 1299");
  }));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LE(paints, 10 * seconds + 2) << paints << " paints in " << seconds << " s";

  // Minimised: nothing is painted until the window is back.
  form->showMinimized();
  Settle();
  const QString minimised = form->lAcc->text();
  burst(2000, 50);
  Settle();
  ASSERT_TRUE(form->isMinimized());
  EXPECT_EQ(form->lAcc->text(), minimised);
  form->showNormal();
  EXPECT_TRUE(Eventually([&] { return form->lAcc->text() == QStringLiteral("Acc x: 2049"); }));
}

// A new readout repaints its labels and bars alone: a text of a kind shown before (the same
// digits' places) asks nothing of the window's layout, and a wider one still gets room for all
// of its text.
TEST_F(MainWindowTest, ANewReadoutLeavesTheLayoutAloneYetHasRoomForItsText) {
  Make();
  controller->Shutdown();  // the test alone sends statuses
  Settle();
  form->show();
  ControllerStatus status;
  status.state = LinkState::kRunning;
  status.sample_rate = 100;
  status.latency_ms = 0.25;
  const auto show = [&](int x, int y) {
    status.sample = {x, y, 0};
    status.sample_label =
        "Acc x: " + std::to_string(x) + "\nAcc y: " + std::to_string(y) + "\nAcc z: 0";
    form->ShowStatus(status);
    return Eventually(
        [&] { return form->lAcc->text() == QString::fromStdString(status.sample_label); });
  };
  ASSERT_TRUE(show(-120, 5));
  Settle();

  struct LayoutRequests : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::LayoutRequest) ++count;
      return false;
    }
  } requests;
  // The window's layout and its content's, which scrolls inside it.
  form->installEventFilter(&requests);
  form->windowContent->installEventFilter(&requests);
  for (auto [x, y] : {std::pair(-345, 7), std::pair(-999, 1), std::pair(-101, 0)}) {
    ASSERT_TRUE(show(x, y));
  }
  Settle();
  EXPECT_EQ(requests.count, 0) << "a readout asked for the window's layout";
  EXPECT_EQ(form->tbX->value(), -101);

  for (auto [x, y] : {std::pair(-2147483647 - 1, -2147483647 - 1), std::pair(7, 7)}) {
    SCOPED_TRACE(x);
    ASSERT_TRUE(show(x, y));
    Settle();
    EXPECT_GE(form->lAcc->width(), form->lAcc->sizeHint().width());
    EXPECT_GE(form->lAcc->height(), form->lAcc->sizeHint().height());
    // Inside the window's content, which scrolls where the window is smaller.
    EXPECT_TRUE(form->windowContent->rect().contains(form->lAcc->geometry().translated(
        form->lAcc->parentWidget()->mapTo(form->windowContent, QPoint(0, 0)))));
  }
  form->removeEventFilter(&requests);
  form->windowContent->removeEventFilter(&requests);
}

// At its size hint the window shows every shown control of each mode, and a change of mode
// leaves its size alone.
TEST_F(MainWindowTest, WindowSizeKeepsEveryShownControlInside) {
  Make();
  form->resize(form->sizeHint());
  form->editor->bAddModeClick();
  for (int mode : {0, 1, 2, 0}) {
    SCOPED_TRACE(mode);
    form->editor->SelectMode(mode);
    ASSERT_TRUE(Eventually([&] { return !form->status_timer->isActive(); }));
    EXPECT_EQ(form->size(), form->sizeHint());
    const QRect inside = form->rect();
    for (QWidget* child : form->modeArea->findChildren<QWidget*>()) {
      if (!child->isVisibleTo(form.get()) || child->isWindow()) continue;
      const QRect place(child->mapTo(form.get(), QPoint(0, 0)), child->size());
      EXPECT_TRUE(inside.contains(place))
          << child->objectName().toStdString() << " outside a window of " << form->width() << " x "
          << form->height();
    }
  }
}

TEST_F(MainWindowTest, TheControllerFeedsTheSampleToTheModeShown) {
  std::unique_ptr<ScriptedConsole> phone = StartPhone();
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int w = int(screen->geometry().width() * screen->devicePixelRatio());
  const int h = int(screen->geometry().height() * screen->devicePixelRatio());
  ASSERT_GT(w, 0);
  input.Take();

  // Mouse: y = -70 aims at the right edge; the first step leaves the centre toward it.
  phone->Send("a 0 -70 0\r\n");
  std::vector<InputEvent> events;
  ASSERT_TRUE(Eventually([&] { return !(events = input.Take()).empty(); }));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, InputEvent::SetPointer);
  EXPECT_GT(events[0].a, w / 2);
  EXPECT_EQ(events[0].b, h / 2);

  // LFS mouse: x = 270 aims at the right edge, a fifth of the way per sample.
  form->editor->SelectMode(1);
  ASSERT_TRUE(Eventually([&] { return form->status.mode == 1; }));
  phone->Send("a 270 0 0\r\n");
  ASSERT_TRUE(Eventually([&] { return !(events = input.Take()).empty(); }));
  EXPECT_THAT(events, ElementsAre(PointerEv(int(0.2 * w + 0.8 * (w / 2)), h / 2)));
}

TEST_F(MainWindowTest, PauseKeyChoiceShowsTheCaptureEditOnlyForTheKeyboard) {
  Make();
  struct Case {
    int item;
    bool edit;
  };
  // The group's layout holds the capture edit whole while it shows.
  for (const Case c : {Case{1, false}, Case{0, true}, Case{22, false}}) {
    form->cbPauseKey->setCurrentIndex(c.item);
    form->cbPauseKeyChange();
    EXPECT_EQ(form->ePauseKey->isVisibleTo(form.get()), c.edit) << c.item;
    EXPECT_TRUE(form->gbPause->rect().contains(form->ePauseKey->geometry()) || !c.edit) << c.item;
  }
}

TEST_F(MainWindowTest, PauseKeyChoiceWhileStartedSendsTheScanCodeAndAwaitsItsEcho) {
  struct Case {
    int item;
    const char* command;
  };
  std::unique_ptr<ScriptedConsole> phone = StartPhone();
  for (const Case c :
       {Case{1, "pause_key=49"}, Case{0, "pause_key=302"}, Case{25, "pause_key=186"}}) {
    SCOPED_TRACE(c.command);
    const size_t before = phone->Typed().size();
    form->cbPauseKey->setCurrentIndex(c.item);
    form->cbPauseKeyChange();
    EXPECT_TRUE(phone->WaitTyped(std::string(c.command) + "\r", 5000));
    EXPECT_EQ(phone->Typed().substr(before), std::string(c.command) + "\r");
  }
}

TEST_F(MainWindowTest, CapturedPauseKeyIsSwallowedOnceThenToggles) {
  std::unique_ptr<ScriptedConsole> phone = StartPhone();
  form->cbPauseKey->setCurrentIndex(0);
  form->cbPauseKeyChange();
  EXPECT_TRUE(phone->WaitTyped("pause_key=302\r", 5000));

  QKeyEvent press(QEvent::KeyPress, Qt::Key_P, Qt::NoModifier, QStringLiteral("p"));
  QApplication::sendEvent(form->ePauseKey, &press);
  EXPECT_EQ(form->ePauseKey->text(), QStringLiteral(" P"));
  EXPECT_EQ(form->CurrentSettings().main.pause_key, 'P');
  Barrier();

  // The poll that sees this very press only clears the flag.
  const size_t before = phone->Typed().size();
  keys.Press(80);
  SleepMs(300);
  EXPECT_TRUE(form->status.paused);
  EXPECT_EQ(phone->Typed().substr(before), "");

  // The next press resumes.
  keys.Press(80);
  EXPECT_TRUE(phone->WaitTyped("print 'kupa'\r", 5000));
  EXPECT_EQ(phone->Typed().substr(before), "pause(1)\rprint 'kupa'\r");
  EXPECT_TRUE(Eventually([&] { return tone.Count() >= 1; }));
  EXPECT_THAT(tone.Take(), ElementsAre(Tone{1000, 30}));
}

TEST_F(MainWindowTest, PcPauseKeyDoesNothingWhileAPhoneKeyIsChosen) {
  std::unique_ptr<ScriptedConsole> phone = StartPhone();
  form->cbPauseKey->setCurrentIndex(5);
  form->cbPauseKeyChange();
  Barrier();
  const size_t before = phone->Typed().size();
  keys.Press(80);
  SleepMs(300);
  Settle();
  EXPECT_TRUE(form->status.paused);
  EXPECT_EQ(phone->Typed().substr(before), "");
  EXPECT_THAT(tone.Take(), IsEmpty());
}

TEST_F(MainWindowTest, PauseButtonTogglesWithItsBeep) {
  // Two clicks: the paused phone resumes, then pauses again before its stream could stall.
  struct Case {
    bool sound;
    std::vector<Tone> tones;
  };
  const Case cases[] = {
      {true, {{1000, 30}, {300, 30}}},
      {false, {}},
  };
  std::unique_ptr<ScriptedConsole> phone = StartPhone();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sound ? "sound" : "silent");
    form->cbSound->setChecked(c.sound);
    ASSERT_TRUE(Eventually([&] { return form->status.paused; }));
    const size_t before = phone->Typed().size();
    form->bPause->click();
    form->bPause->click();
    const std::string both = "pause(1)\rprint 'kupa'\rpause(0)\rprint 'kupa'\r";
    EXPECT_TRUE(Eventually([&] { return phone->Typed().size() >= before + both.size(); }));
    EXPECT_EQ(phone->Typed().substr(before), both);
    EXPECT_TRUE(Eventually([&] { return tone.Count() >= c.tones.size(); }));
    EXPECT_EQ(tone.Take(), c.tones);
    EXPECT_TRUE(Eventually([&] { return form->status.paused; }));
  }
}

TEST_F(MainWindowTest, PauseToggleWhileNotConnectedDoesNothing) {
  Make();
  const ControllerStatus before = form->status;
  form->bPauseClick();
  Barrier();
  EXPECT_EQ(form->status.paused, before.paused);
  EXPECT_EQ(form->status.state, LinkState::kSearching);
  EXPECT_THAT(tone.Take(), IsEmpty());
}

TEST_F(MainWindowTest, OrientationControlsSendOnlyWhileStarted) {
  struct Case {
    std::function<void(MainWindow&)> act;
    const char* sent;  // to a started phone
    std::function<bool(const Settings&)> kept;
    bool rotation_enabled;
  };
  const Case cases[] = {
      {[](MainWindow& f) { f.cbLockRotation->setChecked(false); }, "lock_rot=0\r",
       [](const Settings& s) { return !s.lock_rotation; }, false},
      {[](MainWindow& f) { f.cbLockRotation->setChecked(true); }, "lock_rot=1\r",
       [](const Settings& s) { return s.lock_rotation; }, true},
      {[](MainWindow& f) {
         f.cbRotation->setCurrentIndex(2);
         f.cbRotationChange();
       },
       "rot=180\r", [](const Settings& s) { return s.rotation == 180; }, true},
      {[](MainWindow& f) {
         f.cbRotation->setCurrentIndex(3);
         f.cbRotationChange();
       },
       "rot=270\r", [](const Settings& s) { return s.rotation == 270; }, true},
      {[](MainWindow& f) { f.cbRotateX->setChecked(true); }, "",
       [](const Settings& s) { return s.rotate_phoneX; }, true},
      {[](MainWindow& f) { f.cbRotateY->setChecked(true); }, "",
       [](const Settings& s) { return s.rotate_phoneY; }, true},
      {[](MainWindow& f) { f.cbRotateKeys->setChecked(true); }, "",
       [](const Settings& s) { return s.rotateKeys; }, true},
      {[](MainWindow& f) { f.cbSound->setChecked(false); }, "",
       [](const Settings& s) { return !s.sound; }, true},
  };
  // Not started (no device): nothing is sent, and the choice is kept for the start.
  for (const bool started : {false, true}) {
    std::unique_ptr<ScriptedConsole> phone;
    if (started) phone = StartPhone();
    if (!started) Make();
    int i = 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(i++) + (started ? " started" : " not started"));
      const size_t before = phone ? phone->Typed().size() : 0;
      c.act(*form);
      Barrier();
      if (phone) {
        // The pause key's choice, typed after the case's command, is the proof that the
        // command's bytes (or none) have crossed the pty.
        const std::string marker = "pause_key=302\r";
        controller->SetPauseKeyChoice(form->cbPauseKey->currentIndex());
        std::string typed;
        EXPECT_TRUE(WaitFor(kPatientMs, [&] {
          return (typed = phone->Typed().substr(before)).ends_with(marker);
        }));
        EXPECT_EQ(typed, c.sent + marker);
      }
      EXPECT_TRUE(c.kept(form->CurrentSettings().main));
      EXPECT_EQ(form->cbRotation->isEnabled(), c.rotation_enabled);
    }
    controller->Shutdown();
    form.reset();
    controller.reset();
  }
}

TEST_F(MainWindowTest, SmoothingBarSetsTheMemberAndItsLabel) {
  Make();
  form->sbSmooth->setValue(2);
  EXPECT_EQ(form->CurrentSettings().main.mouse_smooth, 2);
  EXPECT_EQ(form->lSmooth->text(), QStringLiteral("2"));
}

TEST_F(MainWindowTest, SettingsAreAppliedToTheControlsAndSavedBack) {
  WriteConf(
      "; kept\r\n[Main]\r\nports=/tmp/x*\r\nauto_connect=0\r\nsound=0\r\nmouse_smooth=2\r\n"
      "rotateKeys=1\r\nrotate_phoneX=1\r\nrotate_phoneY=0\r\nrotation=180\r\n"
      "lock_rotation=0\r\nmode=1\r\npause_key=Q\r\npause_on=3\r\ncount=0\r\n");
  Make();
  EXPECT_FALSE(form->cbAuto_connect->isChecked());
  EXPECT_TRUE(Eventually([&] { return !form->status.auto_connect && form->status.mode == 1; }));
  EXPECT_TRUE(form->bConnect->isEnabled());
  EXPECT_FALSE(form->cbSound->isChecked());
  EXPECT_EQ(form->sbSmooth->value(), 2);
  EXPECT_EQ(form->lSmooth->text(), QStringLiteral("2"));
  EXPECT_TRUE(form->cbRotateKeys->isChecked());
  EXPECT_TRUE(form->cbRotateX->isChecked());
  EXPECT_FALSE(form->cbRotateY->isChecked());
  EXPECT_EQ(form->cbRotation->currentText(), QStringLiteral("180"));
  EXPECT_FALSE(form->cbLockRotation->isChecked());
  EXPECT_FALSE(form->cbRotation->isEnabled());
  EXPECT_EQ(form->CurrentSettings().main.pause_key, 'Q');
  EXPECT_EQ(form->ePauseKey->text(), QStringLiteral(" Q"));
  EXPECT_EQ(form->cbPauseKey->currentIndex(), 3);
  EXPECT_FALSE(form->ePauseKey->isVisibleTo(form.get()));

  form->close();
  Quit();
  std::stringstream saved;
  saved << std::ifstream(dir.File("conf.ini")).rdbuf();
  EXPECT_THAT(saved.str(), HasSubstr("; kept"));
  EXPECT_THAT(saved.str(), HasSubstr("ports=/tmp/x*"));
  Settings expected;
  expected.auto_connect = false;
  expected.sound = false;
  expected.mouse_smooth = 2;
  expected.rotateKeys = true;
  expected.rotate_phoneX = true;
  expected.rotation = 180;
  expected.lock_rotation = false;
  expected.mode = 1;
  expected.mode_name = "LFS mouse";
  expected.pause_key = 'Q';
  expected.pause_on = 3;
  EXPECT_EQ(LoadSettingsFile(dir.File("conf.ini")), expected);
}

TEST_F(MainWindowTest, QuittingWhileRunningStopsTheScriptBeforeTheLinkCloses) {
  std::unique_ptr<ScriptedConsole> phone = StartPhone();
  const size_t before = phone->Typed().size();
  form->close();
  EXPECT_FALSE(form->status_timer->isActive());
  Quit();
  EXPECT_EQ(phone->Typed().substr(before), "stop()\r");
  EXPECT_TRUE(Eventually([&] { return form->status.state == LinkState::kDisconnected; }));
  EXPECT_TRUE(std::ifstream(dir.File("conf.ini")).good());
  // Disconnected by quitting: the falling tones.
  EXPECT_THAT(tone.Take(), ElementsAre(Tone{2000, 50}, Tone{1500, 50}, Tone{1000, 50}));
}

TEST_F(MainWindowTest, SerialAssertionsAreShownTitledAssertOnTheWindowsThread) {
  std::function<void(const std::string&)> sink;
  Make();
  // The same hand-over as the program's: from any thread to the window's.
  sink = [this](const std::string& text) {
    QMetaObject::invokeMethod(form.get(), [this, text] { form->ShowAssertion(text); });
  };
  std::thread receive_side([&] { sink("Assert: IsOpen() in x at line 1"); });
  receive_side.join();
  EXPECT_THAT(messages, IsEmpty());
  QCoreApplication::processEvents();
  EXPECT_THAT(messages, ElementsAre("Assert: Assert: IsOpen() in x at line 1"));
}

TEST_F(MainWindowTest, HiddenOrientationViewFollowsADrag) {
  Make();
  EXPECT_FALSE(form->img->isVisibleTo(form.get()));
  EXPECT_EQ(form->img->size(), QSize(177, 129));
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 20), QPointF(10, 20), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent move(QEvent::MouseMove, QPointF(15, 20), QPointF(15, 20), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form->img, &press);
  QApplication::sendEvent(form->img, &move);
  EXPECT_DOUBLE_EQ(form->view->view_rotation.a, -5);
  EXPECT_DOUBLE_EQ(form->view->view_direction.z, -0.05);
}

// The tray's menu exists and works whether or not a tray can show the icon (offscreen: none).
TEST_F(MainWindowTest, TrayActionsPauseSelectTheModeAndQuit) {
  Make();
  ASSERT_NE(form->trayMenu, nullptr);
  EXPECT_FALSE(form->trayPause->isEnabled()) << "nothing to pause while searching";
  ControllerStatus paused;
  paused.state = LinkState::kPaused;
  paused.paused = true;
  form->ShowStatus(paused);
  EXPECT_TRUE(form->trayPause->isEnabled());
  EXPECT_EQ(form->trayPause->text(), QStringLiteral("Resume"));

  // The mode menu lists the modes with the shown one checked; picking one shows it.
  form->RebuildTrayModes();
  QList<QAction*> modes = form->trayModes->actions();
  ASSERT_EQ(modes.size(), form->editor->ModeCount());
  EXPECT_TRUE(modes[0]->isChecked());
  modes[1]->trigger();
  EXPECT_TRUE(Eventually([&] { return form->status.mode == 1; }));
  form->RebuildTrayModes();
  EXPECT_TRUE(form->trayModes->actions()[1]->isChecked());

  // Quit is the whole shut-down: the settings are saved.
  form->trayQuit->trigger();
  Quit();
  EXPECT_EQ(LoadSettingsFile(dir.File("conf.ini")).mode, 1);
}

TEST_F(MainWindowTest, CloseGoesToTheTrayOnlyWhenChosenAndATrayShowsTheIcon) {
  struct Case {
    bool chosen;
    bool tray;
    bool closes;
  };
  for (const Case c : {Case{true, true, false}, Case{true, false, true}, Case{false, true, true}}) {
    Make("recorder", [&](MainWindowEnv& env) { env.tray_available = [&] { return c.tray; }; });
    form->cbCloseToTray->setChecked(c.chosen);
    form->show();
    EXPECT_EQ(form->close(), c.closes) << c.chosen << c.tray;
    EXPECT_FALSE(form->isVisible());
    // The window writes no settings: the program saves them when it quits.
    EXPECT_FALSE(std::filesystem::exists(dir.File("conf.ini")));
    controller->Shutdown();
    form.reset();
    controller.reset();
  }
}

TEST_F(MainWindowTest, TheDeviceBoxShowsTheProfileInUse) {
  WriteConf("[Main]\r\ndevice=phone\r\n");
  const struct {
    const char* command_line;
    const char* shown;
  } cases[] = {{"microbit", "microbit"}, {"", "phone"}, {"auto", "auto"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command_line);
    Make("recorder", [&](MainWindowEnv& env) {
      env.settings = LaidOver(env.settings, CommandLineSettings{c.command_line});
    });
    EXPECT_EQ(form->cbDevice->currentData().toString().toStdString(), c.shown);
    controller->Shutdown();
    form.reset();
    controller.reset();
  }
}

TEST_F(MainWindowTest, ThePortWhereTheScriptStartedIsToldOnceToBeKept) {
  std::vector<std::string> kept;
  Make("recorder", [&](MainWindowEnv& env) {
    env.remember_port = [&](const std::string& port) { kept.push_back(port); };
  });
  std::unique_ptr<ScriptedConsole> phone = StartPhone();
  Settle();
  EXPECT_THAT(kept, ElementsAre(phone->Path()));
  EXPECT_EQ(form->CurrentSettings().last_port, phone->Path());
}

struct RecordingDiagnostics : Diagnostics {
  void Report(DiagLevel level, std::string_view text) override {
    if (level == DiagLevel::kError) errors.emplace_back(text);
  }
  std::vector<std::string> errors;
};

// The shown mode was changed and its file cannot be written (a folder stands in its place): a
// close says so on stderr whatever happens, and waits for the user's answer; a signal does not.
TEST_F(MainWindowTest, AModeThatCannotBeSavedAtCloseIsToldAndTheUserDecides) {
  struct Case {
    const char* name;
    std::vector<FailedSaveAnswer> answers;
    bool fixed_on_retry;  // the user makes room before answering "Retry"
    bool by_signal;
    bool closes;
    size_t errors;
    bool saved;
  };
  using A = FailedSaveAnswer;
  const Case cases[] = {
      {"keep", {A::kKeep}, false, false, false, 1, false},
      {"retry, then quit", {A::kRetry, A::kQuitWithoutSaving}, false, false, true, 2, false},
      {"retry after a fix", {A::kRetry}, true, false, true, 1, true},
      {"signal", {}, false, true, true, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingDiagnostics reports;
    std::vector<A> answers = c.answers;
    size_t asked = 0;
    const std::string file = dir.File("User1.ini");
    Make("recorder", [&](MainWindowEnv& env) {
      env.diag = &reports;
      env.ask_failed_save = [&](const std::string& text) {
        EXPECT_NE(text.find("User1.ini"), std::string::npos) << text;
        const A answer = asked < answers.size() ? answers[asked] : A::kQuitWithoutSaving;
        ++asked;
        if (answer == A::kRetry && c.fixed_on_retry) std::filesystem::remove_all(file);
        return answer;
      };
    });
    form->show();
    form->editor->bAddModeClick();
    form->editor->SelectMode(2);
    ControlPair& row = const_cast<ControlPair&>(form->editor->rows().front());
    row.action_box->setCurrentIndex(6);
    Q_EMIT row.action_box->activated(6);
    std::filesystem::remove(file);
    std::filesystem::create_directories(file + "/in_the_way");

    if (c.by_signal) {
      form->CloseBySignal();
    } else {
      form->close();
    }
    EXPECT_EQ(form->isVisible(), !c.closes);
    EXPECT_EQ(asked, c.by_signal ? 0 : c.answers.size());
    EXPECT_EQ(reports.errors.size(), c.errors);
    if (!reports.errors.empty()) {
      EXPECT_NE(reports.errors[0].find("User1.ini"), std::string::npos);
    }
    EXPECT_EQ(std::filesystem::is_regular_file(file), c.saved);
    controller->Shutdown();
    form.reset();
    controller.reset();
    std::filesystem::remove_all(file);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
