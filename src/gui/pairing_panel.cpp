// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/pairing_panel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace quorvex {
namespace {

constexpr int kQuietModules = 4;
constexpr int kMinModulePixels = 4;

QLabel* TextLabel(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

}  // namespace

QrCodeView::QrCodeView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("qrCode"));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void QrCodeView::SetCode(QrCode code) {
  code_ = std::move(code);
  setVisible(code_.size > 0);
  updateGeometry();
  update();
}

QSize QrCodeView::sizeHint() const {
  const int side = (code_.size + 2 * kQuietModules) * kMinModulePixels;
  return {side, side};
}

void QrCodeView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);  // the quiet zone is white in any theme
  if (code_.size == 0) return;
  const int modules = code_.size + 2 * kQuietModules;
  const int scale = std::max(1, std::min(width(), height()) / modules);
  const int origin = kQuietModules * scale;
  for (int y = 0; y < code_.size; ++y)
    for (int x = 0; x < code_.size; ++x)
      if (code_.Dark(x, y))
        painter.fillRect(origin + x * scale, origin + y * scale, scale, scale, Qt::black);
}

PairingPanel::PairingPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pairingPanel"));
  qr_ = new QrCodeView(this);
  address_ = TextLabel("pairAddress", this);
  choice_ = new QComboBox(this);
  choice_->setObjectName(QStringLiteral("cbPairAddress"));
  choice_->setToolTip(tr("The PC's address on the phone's network, which the code carries"));
  choice_->hide();
  connect(choice_, &QComboBox::activated, this,
          [this] { Q_EMIT addressChosen(choice_->currentText()); });
  fingerprint_ = TextLabel("pairFingerprint", this);
  warning_ = TextLabel("pairWarning", this);
  status_ = TextLabel("pairStatus", this);
  forget_ = new QPushButton(tr("Forget the phone"), this);
  forget_->setObjectName(QStringLiteral("bForgetPhone"));
  connect(forget_, &QPushButton::clicked, this, &PairingPanel::forgetClicked);

  auto* texts = new QVBoxLayout;
  texts->addWidget(choice_, 0, Qt::AlignLeft);
  texts->addWidget(address_);
  texts->addWidget(fingerprint_);
  texts->addWidget(warning_);  // it speaks of the fingerprint above
  texts->addWidget(status_);
  texts->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(forget_);
  buttons->addStretch();
  texts->addLayout(buttons);
  // The texts wrap in a column of their own width, so the panel keeps one size whatever it says.
  auto* column = new QWidget(this);
  column->setLayout(texts);
  texts->setContentsMargins(0, 0, 0, 0);
  column->setFixedWidth(
      std::max(fontMetrics().averageCharWidth() * 44,
               fontMetrics().horizontalAdvance(QStringLiteral("DD:").repeated(16))));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(qr_, 0, Qt::AlignTop);
  layout->addWidget(column, 0, Qt::AlignTop);

  // The panel keeps the size of its largest state: its texts and code change as the pairing
  // goes, and the window around it must not jump.
  const std::string farthest = "255.255.255.255:65535";
  std::string fingerprint;
  for (int i = 0; i < 32; ++i) fingerprint += i ? ":DD" : "DD";
  Show({false,
        "",
        "https://" + farthest + "/#t=" + std::string(32, 'f'),
        farthest,
        fingerprint,
        CertificateMade::kRemade,
        {"255.255.255.255", "255.255.255.254"}});
  ShowPhone("255.255.255.255", 999);
  texts->activate();
  const QSize code = qr_->sizeHint();
  setMinimumSize(code.width() + layout->spacing() + column->width(),
                 std::max(code.height(), texts->heightForWidth(column->width())));
  qr_->setMinimumSize(code);
  qr_->SetCode({});
  for (QWidget* text : {static_cast<QWidget*>(address_), static_cast<QWidget*>(fingerprint_),
                        static_cast<QWidget*>(warning_), static_cast<QWidget*>(choice_)}) {
    text->hide();
  }
  status_->clear();
  listening_ = false;
}

void PairingPanel::Show(const PairingView& view) {
  const bool listening = !view.no_address && view.error.empty();
  listening_ = listening;
  qr_->SetCode(listening ? MakeQrCode(view.url) : QrCode{});
  address_->setVisible(listening);
  fingerprint_->setVisible(listening);
  warning_->setVisible(listening);
  choice_->setVisible(view.lan.size() > 1);
  choice_->clear();
  for (const std::string& lan : view.lan) choice_->addItem(QString::fromStdString(lan));
  choice_->setCurrentText(QString::fromStdString(view.address).section(QLatin1Char(':'), 0, 0));
  if (view.no_address) {
    status_->setText(tr("This PC has no network address: join the phone's Wi-Fi network"));
    return;
  }
  if (!view.error.empty()) {
    status_->setText(QString::fromStdString(view.error));
    return;
  }
  const QString address = QString::fromStdString(view.address);
  address_->setText(
      tr("Scan the code with the phone, or open https://%1 in its browser").arg(address));
  // A fingerprint has no place to wrap: a long one goes on lines of its own, a half on each.
  QString fingerprint = QString::fromStdString(view.fingerprint);
  const int middle = fingerprint.indexOf(QLatin1Char(':'), fingerprint.size() / 2 - 1);
  if (fingerprint.size() > 48 && middle > 0) {
    fingerprint.insert(middle + 1, QLatin1Char('\n'));
    fingerprint.prepend(QLatin1Char('\n'));
  }
  fingerprint_->setText(tr("Certificate fingerprint (SHA-256): %1").arg(fingerprint));
  QString warning = tr("The browser first warns that the connection is not private: tap "
                       "\"Advanced\", then \"Proceed to %1\". The fingerprint above is the one "
                       "it shows under the certificate's details.")
                        .arg(address.section(QLatin1Char(':'), 0, 0));
  if (view.certificate == CertificateMade::kRemade)
    warning +=
        QLatin1Char(' ') + tr("The PC made a new certificate, so the phone warns once more.");
  warning_->setText(warning);
  ShowPhone({}, 0);
}

void PairingPanel::ShowPhone(const std::string& address, int samples_per_second) {
  const bool connected = !address.empty();
  if (!listening_) return;  // the reason nothing listens stays in view
  if (connected)
    status_->setText(tr("Phone connected from %1, %2 samples a second")
                         .arg(QString::fromStdString(address))
                         .arg(samples_per_second));
  else
    status_->setText(tr("Waiting for the phone"));
}

}  // namespace quorvex
