// SPDX-License-Identifier: GPL-3.0-or-later
// The pairing panel on the offscreen platform: its QR code, as painted, read back by a real
// decoder (zbarimg), and its texts for each state of the pairing.
#include "gui/pairing_panel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTranslator>

#include "support/qr_text.h"
#include "support/temp_dir.h"

namespace quorvex {
namespace {

const PairingView kListening{false,
                             "",
                             "https://127.0.0.7:48620/#t=00112233445566778899aabbccddeeff",
                             "127.0.0.7:48620",
                             "AB:CD:EF",
                             CertificateMade::kKept,
                             {}};

QString Text(const PairingPanel& panel, const char* name) {
  return panel.findChild<QLabel*>(QString::fromLatin1(name))->text();
}

TEST(PairingPanel, ShowsTheCodeOfThePairingUrlAndTheAddressWithoutTheToken) {
  PairingPanel panel;
  panel.Show(kListening);
  panel.show();
  auto* qr = panel.findChild<QWidget*>(QStringLiteral("qrCode"));
  ASSERT_TRUE(qr);
  EXPECT_TRUE(qr->isVisible());
  TempDir dir;
  const std::string path = dir.File("qr.png");
  ASSERT_TRUE(qr->grab().toImage().save(QString::fromStdString(path)));
  EXPECT_EQ(QrText(path), kListening.url);
  EXPECT_TRUE(Text(panel, "pairAddress").contains(QStringLiteral("https://127.0.0.7:48620")));
  EXPECT_TRUE(Text(panel, "pairFingerprint").contains(QStringLiteral("AB:CD:EF")));
  EXPECT_TRUE(Text(panel, "pairWarning").contains(QStringLiteral("Proceed to 127.0.0.7")));
  EXPECT_FALSE(Text(panel, "pairWarning").contains(QStringLiteral("once more")));
  for (const char* name : {"pairAddress", "pairFingerprint", "pairWarning", "pairStatus"})
    EXPECT_FALSE(Text(panel, name).contains(QStringLiteral("00112233"))) << name;
}

TEST(PairingPanel, SaysWhyNothingListensAndWhenThePhoneWarnsAgain) {
  PairingPanel panel;
  panel.show();
  PairingView none;
  none.no_address = true;
  panel.Show(none);
  panel.ShowPhone({}, 0);
  EXPECT_EQ(Text(panel, "pairStatus"),
            QStringLiteral("This PC has no network address: join the phone's Wi-Fi network"));
  EXPECT_FALSE(panel.findChild<QWidget*>(QStringLiteral("qrCode"))->isVisible());

  PairingView refused = kListening;
  refused.error = "Cannot listen on 127.0.0.7:48620: Address already in use";
  panel.Show(refused);
  EXPECT_EQ(Text(panel, "pairStatus").toStdString(), refused.error);

  PairingView remade = kListening;
  remade.certificate = CertificateMade::kRemade;
  panel.Show(remade);
  EXPECT_TRUE(Text(panel, "pairWarning").contains(QStringLiteral("the phone warns once more")));
}

TEST(PairingPanel, ShowsThePhoneAndOffersForget) {
  PairingPanel panel;
  panel.Show(kListening);
  auto* forget = panel.findChild<QPushButton*>(QStringLiteral("bForgetPhone"));
  EXPECT_EQ(Text(panel, "pairStatus"), QStringLiteral("Waiting for the phone"));
  panel.ShowPhone("192.168.1.23", 60);
  EXPECT_EQ(Text(panel, "pairStatus"),
            QStringLiteral("Phone connected from 192.168.1.23, 60 samples a second"));
  // The window's own Disconnect ends the phone's link: the panel has no second one.
  EXPECT_EQ(panel.findChildren<QPushButton*>().size(), 1);
  QSignalSpy forgotten(&panel, &PairingPanel::forgetClicked);
  forget->click();
  EXPECT_EQ(forgotten.count(), 1);
}

TEST(PairingPanel, SpeaksGerman) {
  QTranslator german;
  ASSERT_TRUE(german.load(QStringLiteral(":/i18n/quorvex_de.qm")));
  QCoreApplication::installTranslator(&german);
  {
    PairingPanel panel;
    panel.Show(kListening);
    panel.ShowPhone("192.168.1.23", 60);
    EXPECT_EQ(Text(panel, "pairStatus"),
              QStringLiteral("Telefon verbunden von 192.168.1.23, 60 Messwerte pro Sekunde"));
    EXPECT_TRUE(Text(panel, "pairWarning").contains(QStringLiteral("Weiter zu 127.0.0.7")));
    EXPECT_EQ(panel.findChild<QPushButton*>(QStringLiteral("bForgetPhone"))->text(),
              QStringLiteral("Telefon vergessen"));
  }
  QCoreApplication::removeTranslator(&german);
}

}  // namespace
}  // namespace quorvex

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
