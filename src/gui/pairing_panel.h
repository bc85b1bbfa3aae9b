// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The panel that pairs a phone's browser: the QR code of the pairing URL, the address as text, the
// certificate's fingerprint and one line on the warning the phone's browser shows first; then the
// phone connected, with its samples a second, and "Forget the phone" (the window's own Disconnect
// ends the phone's link). Where the PC has several LAN addresses, a choice of the one the code
// carries. A view only: what it shows comes in a PairingView, and its button and the choice are
// signals.

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <string>
#include <vector>

#include "devices/browser/certificate_store.h"
#include "devices/browser/qr_code.h"

namespace quorvex {

struct PairingView {
  bool no_address = false;  // the PC has no LAN address: nothing is listening
  std::string error;        // why the server could not listen, or empty
  std::string url;          // https://ADDRESS:PORT/#t=TOKEN, for the QR code alone
  std::string address;      // ADDRESS:PORT, shown as text
  std::string fingerprint;  // the certificate's SHA-256
  CertificateMade certificate = CertificateMade::kKept;
  std::vector<std::string> lan;  // the PC's LAN addresses; with several the user chooses
};

// The QR code drawn with a quiet zone of four modules, each module a whole number of pixels.
class QrCodeView : public QWidget {
 public:
  explicit QrCodeView(QWidget* parent = nullptr);
  void SetCode(QrCode code);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QrCode code_;
};

class PairingPanel : public QWidget {
  Q_OBJECT
 public:
  explicit PairingPanel(QWidget* parent = nullptr);
  void Show(const PairingView& view);
  // The phone's link: its address and its samples a second; an empty address: no phone now.
  void ShowPhone(const std::string& address, int samples_per_second);

 Q_SIGNALS:
  void forgetClicked();
  // The user chose another of the PC's addresses for the phone.
  void addressChosen(const QString& address);

 private:
  QrCodeView* qr_;
  QLabel* address_;
  QComboBox* choice_;
  QLabel* fingerprint_;
  QLabel* warning_;
  QLabel* status_;
  QPushButton* forget_;
  bool listening_ = false;
};

}  // namespace quorvex
