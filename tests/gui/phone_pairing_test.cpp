// SPDX-License-Identifier: GPL-3.0-or-later
// Pairing the phone's browser from the window, on the offscreen platform: the window, a real
// session controller and the real server joined as the program joins them, loopback addresses
// standing in for the PC's LAN and a TLS client on loopback for the phone. The QR code is read
// back from the window's pixels by a real decoder (zbarimg).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/browser_serving.h"
#include "core/stderr_diagnostics.h"
#include "devices/browser/listed_addresses.h"
#include "devices/browser/memory_stream.h"
#include "devices/browser/tls_client.h"
#include "gui/main_window.h"
#include "gui/mode_editor.h"
#include "gui/pairing_panel.h"
#include "gui/status_mailbox.h"
#include "modes/program_settings.h"
#include "session/session_controller.h"
#include "support/fake_key_state.h"
#include "support/recording_backend.h"
#include "support/qr_text.h"
#include "support/recording_tone.h"
#include "support/temp_dir.h"

namespace quorvex {
namespace {

constexpr int kLimitMs = 60000;
constexpr const char* kFirst = "127.0.0.41";
constexpr const char* kSecond = "127.0.0.42";
constexpr const char* kPhone = "127.0.0.43";

class PhonePairingTest : public ::testing::Test {
 protected:
  TempDir dir;
  RecordingTone tone;
  FakeKeyState keys;
  FakeKeyState pointer;
  RecordingBackend input;
  SteadyClock clock;
  NullDiagnostics diag;
  StatusMailbox statuses;
  ListedAddresses addresses{{kFirst, kSecond}};
  BrowserDevice browser{clock, dir.path.string(), {}};
  MainWindow* window = nullptr;
  BrowserServing serving{
      browser, addresses, diag, {"", 0}, [this](const PairingStart& start) {
        const PairingView view{start.no_address,  start.error,       start.url, start.address,
                               start.fingerprint, start.certificate, start.lan};
        QMetaObject::invokeMethod(window, [this, view] { window->ShowPairing(view); });
      }};
  std::vector<std::string> remembered;  // the addresses the window asked to keep
  std::unique_ptr<SessionController> controller;
  std::unique_ptr<MainWindow> form;

  void TearDown() override {
    if (controller) controller->Shutdown();
    form.reset();
    controller.reset();
  }

  void Make(const std::string& conf = "") {
    std::ofstream(dir.File("conf.ini")) << conf;
    const ProgramSettings settings = LoadProgramSettings(dir.File("conf.ini"));
    ControllerEnv env{tone, input, keys,
                      diag, clock, [](int) { return std::vector<std::string>{}; }};
    ServeBrowser(env, serving);
    controller =
        std::make_unique<SessionController>(std::move(env), ControllerSettingsOf(settings),
                                            [this](const ControllerStatus& s) { statuses.Put(s); });
    MainWindowEnv window_env{*controller,
                             statuses,
                             pointer,
                             "recorder",
                             settings,
                             dir.path.string(),
                             [](const std::string&, const std::string&) {}};
    window_env.remember_phone_address = [this](const std::string& address) {
      remembered.push_back(address);
    };
    form = std::make_unique<MainWindow>(std::move(window_env));
    window = form.get();
    controller->Start();
    form->show();
  }

  QWidget* Find(const char* name) { return form->findChild<QWidget*>(QString::fromLatin1(name)); }
  QString Text(const char* name) {
    return form->findChild<QLabel*>(QString::fromLatin1(name))->text();
  }
  int ShownButtons(const char* text) {
    int shown = 0;
    for (QPushButton* button : form->findChildren<QPushButton*>())
      shown += button->isVisible() && button->text() == QString::fromLatin1(text);
    return shown;
  }
  bool PanelShown() { return form->portsPage->currentWidget() == form->pairingPanel; }

  // The URL that the window's QR code carries, as a phone's camera would read it.
  std::string ShownUrl() {
    QWidget* qr = Find("qrCode");
    if (!qr->isVisible()) return {};
    const std::string path = dir.File("qr.png");
    if (!qr->grab().toImage().save(QString::fromStdString(path))) return {};
    return QrText(path);
  }
  // The code shown once it is other than `old`; empty when none came.
  std::string NewUrl(const std::string& old = {}) {
    std::string url;
    const bool shown = QTest::qWaitFor(
        [&] {
          url = ShownUrl();
          return !url.empty() && url != old;
        },
        kLimitMs);
    return shown ? url : std::string();
  }
  static std::string HostOf(const std::string& url) {
    const std::string rest = url.substr(std::string("https://").size());
    return rest.substr(0, rest.find('/'));
  }
  static unsigned PortOf(const std::string& url) {
    const std::string host = HostOf(url);
    return unsigned(std::stoul(host.substr(host.find(':') + 1)));
  }
  static std::string TokenOf(const std::string& url) { return url.substr(url.find("#t=") + 3); }

  void Choose(QComboBox* box, const QString& data) {
    const int index = box->findData(data);
    ASSERT_GE(index, 0) << data.toStdString();
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
  }
};

TEST_F(PhonePairingTest, TheDeviceBoxOffersThePhonesBrowserAndThePanelComesAndGoesWithIt) {
  Make();
  const int item = form->cbDevice->findData(QStringLiteral("browser"));
  ASSERT_GE(item, 0);
  EXPECT_EQ(form->cbDevice->itemText(item), QStringLiteral("Phone (browser)"));
  EXPECT_FALSE(PanelShown());
  EXPECT_TRUE(form->rgCOM->isVisible());
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->lSearchHint->isVisible(); }, kLimitMs))
      << "the search and its hint, before the window's size is taken";
  const QSize size = form->size();

  Choose(form->cbDevice, QStringLiteral("browser"));
  EXPECT_TRUE(PanelShown());
  const std::string url = NewUrl();
  ASSERT_EQ(url.rfind(std::string("https://") + kFirst + ":", 0), 0u) << url;
  EXPECT_EQ(TokenOf(url).size(), 32u);
  EXPECT_TRUE(Accepts(kFirst, PortOf(url)));
  EXPECT_TRUE(Text("pairAddress").contains(QString::fromStdString(HostOf(url))));
  EXPECT_FALSE(Text("pairAddress").contains(QString::fromStdString(TokenOf(url))));
  EXPECT_FALSE(form->lSearchHint->isVisible()) << "no port is searched for the phone";
  EXPECT_EQ(form->size(), size) << "the panel takes the ports' place without moving the window";

  Choose(form->cbDevice, QStringLiteral("auto"));
  EXPECT_FALSE(PanelShown());
  EXPECT_TRUE(form->rgCOM->isVisible());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Accepts(kFirst, PortOf(url)); }, kLimitMs))
      << "nothing listens once another device is chosen";
  EXPECT_EQ(form->size(), size);
}

TEST_F(PhonePairingTest, PairAPhoneInTheWindowAndInTheTrayChoosesTheBrowserWithAFreshCode) {
  Make("[Main]\r\ndevice=microbit\r\n");
  EXPECT_FALSE(PanelShown());
  QTest::mouseClick(static_cast<QPushButton*>(Find("bPairPhone")), Qt::LeftButton);
  EXPECT_EQ(form->cbDevice->currentData().toString(), QStringLiteral("browser"));
  EXPECT_TRUE(PanelShown());
  const std::string first = NewUrl();
  ASSERT_FALSE(first.empty());

  Choose(form->cbDevice, QStringLiteral("microbit"));
  form->hide();  // as in the tray
  form->trayPairPhone->trigger();
  EXPECT_TRUE(form->isVisible()) << "the code is shown";
  EXPECT_EQ(form->cbDevice->currentData().toString(), QStringLiteral("browser"));
  EXPECT_TRUE(PanelShown());
  const std::string second = NewUrl(first);
  ASSERT_FALSE(second.empty());
  EXPECT_NE(TokenOf(second), TokenOf(first));

  // Again while the browser is chosen: a fresh code all the same.
  form->trayPairPhone->trigger();
  const std::string third = NewUrl(second);
  ASSERT_FALSE(third.empty());
  EXPECT_NE(TokenOf(third), TokenOf(second));

  // A code that expires unused gives way to a new one by itself (its life cut short here).
  form->pairing_timer->start(1);
  const std::string renewed = NewUrl(third);
  form->pairing_timer->setInterval(int(kTokenLifeMs));
  ASSERT_FALSE(renewed.empty());
  EXPECT_NE(TokenOf(renewed), TokenOf(third));
}

TEST_F(PhonePairingTest, ThePhonesAddressAndRateDisconnectForgetAndTheChoiceOfAddress) {
  Make("[Main]\r\ndevice=browser\r\n");
  EXPECT_TRUE(PanelShown()) << "the device chosen at start";
  const std::string url = NewUrl();
  ASSERT_FALSE(url.empty());
  const QSize size = form->portsPage->size();
  QPushButton* disconnect = form->bConnect;
  EXPECT_FALSE(disconnect->isEnabled());
  EXPECT_EQ(Text("pairStatus"), QStringLiteral("Waiting for the phone"));

  std::string secret;
  {
    TlsClient phone(kFirst, PortOf(url), kPhone);
    ASSERT_TRUE(phone.Handshake());
    ASSERT_TRUE(phone.Send(UpgradeRequest(HostOf(url), TokenOf(url))));
    const std::string greeting = phone.ReadUntil("state ");
    ASSERT_NE(greeting.find("secret "), std::string::npos);
    secret = greeting.substr(greeting.find("secret ") + 7, 64);
    // Samples flow until the panel shows the phone's address and a rate.
    const QRegularExpression shown(
        QStringLiteral("^Phone connected from 127\\.0\\.0\\.43, [1-9]\\d* "
                       "samples a second$"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          phone.Send(ClientFrame(kBinaryFrame, "a 58 144 -288\r\n"));
          return shown.match(Text("pairStatus")).hasMatch();
        },
        kLimitMs))
        << Text("pairStatus").toStdString();
    EXPECT_TRUE(disconnect->isEnabled());
    EXPECT_EQ(disconnect->text(), QStringLiteral("Disconnect"));
    EXPECT_EQ(ShownButtons("Disconnect"), 1) << "one Disconnect, the window's, for the phone";

    EXPECT_EQ(form->portsPage->size(), size) << "the panel keeps its size as the phone comes";

    // The user mode shown, and its new name, reach the page.
    form->editor->bAddModeClick();
    EXPECT_NE(phone.ReadUntil("mode User1").find("mode User1"), std::string::npos);
    auto* name = form->findChild<QLineEdit*>(QStringLiteral("eModeName"));
    ASSERT_TRUE(name);
    QTest::keyClicks(name, QStringLiteral("b"));
    EXPECT_NE(phone.ReadUntil("mode User1b").find("mode User1b"), std::string::npos);

    QTest::mouseClick(disconnect, Qt::LeftButton);
    EXPECT_NE(phone.ReadUntil("disconnected on the PC").find("disconnected on the PC"),
              std::string::npos);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Text("pairStatus") == QStringLiteral("Waiting for the phone"); }, kLimitMs));
    EXPECT_FALSE(disconnect->isEnabled());
  }
  {
    // The paired phone comes back with its secret; Forget ends it for good.
    TlsClient phone(kFirst, PortOf(url), kPhone);
    ASSERT_TRUE(phone.Handshake());
    ASSERT_TRUE(phone.Send(UpgradeRequest(HostOf(url), secret)));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Text("pairStatus").startsWith(QStringLiteral("Phone connected from")); },
        kLimitMs));
    QTest::mouseClick(static_cast<QPushButton*>(Find("bForgetPhone")), Qt::LeftButton);
    EXPECT_NE(phone.ReadUntil("disconnected on the PC").find("disconnected on the PC"),
              std::string::npos);
  }
  const std::string fresh = NewUrl(url);
  ASSERT_FALSE(fresh.empty()) << "a new code for the next phone";
  EXPECT_FALSE(std::filesystem::exists(dir.File("phone_secret")));
  EXPECT_EQ(Text("pairStatus"), QStringLiteral("Waiting for the phone"));

  // The PC's other address, chosen in the panel, goes into the code and is kept.
  auto* choice = form->findChild<QComboBox*>(QStringLiteral("cbPairAddress"));
  ASSERT_TRUE(choice);
  EXPECT_TRUE(choice->isVisible());
  ASSERT_EQ(choice->count(), 2);
  EXPECT_EQ(choice->currentText(), QString::fromLatin1(kFirst));
  choice->setCurrentIndex(1);
  Q_EMIT choice->activated(1);
  const std::string moved = NewUrl(fresh);
  EXPECT_EQ(moved.rfind(std::string("https://") + kSecond + ":", 0), 0u) << moved;
  EXPECT_EQ(choice->currentText(), QString::fromLatin1(kSecond));
  EXPECT_EQ(remembered, std::vector<std::string>{kSecond});
  EXPECT_TRUE(Accepts(kSecond, PortOf(moved)));
  EXPECT_EQ(form->portsPage->size(), size)
      << "the panel keeps its size as the phone goes and the code moves";
}

// The phone comes by itself to the code, so the state line says that it is awaited and the
// PC offers no Connect for it; the port devices keep theirs.
TEST_F(PhonePairingTest, TheStateLineAndConnectSpeakOfThePhoneWhileItIsAwaited) {
  struct Case {
    const char* device;
    bool auto_connect;
    const char* state;
    bool connect_enabled;
    bool tooltip;
  };
  const Case cases[] = {
      {"browser", true, "Waiting for the phone...", false, true},
      {"browser", false, "Disconnected", false, true},
      {"auto", true, "Searching device...", false, false},
      {"auto", false, "Disconnected", true, false},
      {"stream", true, "Searching device...", false, false},
  };
  Make();
  const QSize size = form->size();
  std::string shown;  // the code while the browser was chosen first
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.device) + (c.auto_connect ? " auto" : " manual"));
    Choose(form->cbDevice, QString::fromLatin1(c.device));
    form->cbAuto_connect->setChecked(c.auto_connect);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          return form->status.auto_connect == c.auto_connect &&
                 form->lConnected->text() == QString::fromLatin1(c.state);
        },
        kLimitMs))
        << form->lConnected->text().toStdString();
    EXPECT_EQ(form->bConnect->text(), QStringLiteral("Connect"));
    EXPECT_EQ(form->bConnect->isEnabled(), c.connect_enabled);
    EXPECT_EQ(!form->bConnect->toolTip().isEmpty(), c.tooltip);
    EXPECT_EQ(form->size(), size);
    if (shown.empty() && std::string(c.device) == "browser") shown = NewUrl();
  }

  // Unticked, a phone still comes to the code, and the window's Disconnect ends its link.
  Choose(form->cbDevice, QStringLiteral("browser"));
  form->cbAuto_connect->setChecked(false);
  const std::string url = NewUrl(shown);
  ASSERT_FALSE(url.empty());
  TlsClient phone(kFirst, PortOf(url), kPhone);
  ASSERT_TRUE(phone.Handshake());
  ASSERT_TRUE(phone.Send(UpgradeRequest(HostOf(url), TokenOf(url))));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        phone.Send(ClientFrame(kBinaryFrame, "a 58 144 -288\r\n"));
        return form->bConnect->isEnabled() &&
               form->bConnect->text() == QStringLiteral("Disconnect");
      },
      kLimitMs));
  EXPECT_TRUE(form->bConnect->toolTip().isEmpty());
  QTest::mouseClick(form->bConnect, Qt::LeftButton);
  EXPECT_NE(phone.ReadUntil("disconnected on the PC").find("disconnected on the PC"),
            std::string::npos);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return form->lConnected->text() == QStringLiteral("Disconnected"); }, kLimitMs));
  EXPECT_FALSE(form->bConnect->isEnabled());
  EXPECT_EQ(form->size(), size);
}

}  // namespace
}  // namespace quorvex

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
