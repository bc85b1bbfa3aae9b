// SPDX-License-Identifier: GPL-3.0-or-later
// The phone's browser as the session's device: its paired connection's bytes are the plain
// stream, read as a port's are. The PC pauses, from its pause key or the page's pause button; a
// silence of kStallMs pauses as a stall does, and the samples coming back (the page shown again,
// its link renewed) resume what the stall paused, never what the user paused. The page is told
// the state, the mode's name, the code its pause button sends and the rotation.
#include <algorithm>

#include "core/clock.h"
#include "devices/phone/pause_controls.h"
#include "session/session_controller.h"
#include "session/ticks.h"

namespace quorvex {

namespace {

// The page's pause button, with the pause-key choice "Keyboard": the phone's Backspace, which no
// other button of the page sends.
constexpr uint8_t kPagePauseCode = 1;

}  // namespace

uint8_t SessionController::PagePauseCode() const {
  return pause_key_item_ == 0 ? kPagePauseCode
                              : static_cast<uint8_t>(PauseKeyScanCode(pause_key_item_));
}

bool SessionController::BrowserChosen() const {
  return env_.browser != nullptr && device_rules_.device == DeviceKind::kBrowser;
}

void SessionController::StepBrowser(uint32_t now) {
  Transport& browser = *env_.browser;
  if (session_.connected.load()) {
    const std::vector<ConnectionId> ids = browser.Connections();
    if (std::find(ids.begin(), ids.end(), browser_id_) == ids.end() || browser.Ended(browser_id_)) {
      EndBrowserLink(LinkReason::kLinkLost);
    } else {
      const std::vector<uint8_t> bytes = browser.Take(browser_id_);
      if (!bytes.empty()) {
        if (stalled_ && session_.paused.load()) {
          stalled_ = false;
          session_.paused = false;
          ReportPause();
        }
        reader_.pause_code = PagePauseCode();
        FeedStream(bytes, now, env_.clock.Micros());
        // Lines that are no stream end the link; the page may come back with its secret.
        if (!session_.started.load()) EndBrowserLink(LinkReason::kNotTheDevice);
      } else if (!session_.paused.load() && Reached(last_byte_ + kStallMs, now)) {
        reader_.Stall();
        stalled_ = true;
        ReleaseHeld();
        env_.diag.Report(DiagLevel::kInfo, "the phone went silent: paused");
      }
      if (session_.connected.load()) PollPauseKey(now);
    }
  }
  if (!session_.connected.load()) {
    for (const ConnectionId id : browser.Connections()) {
      if (browser.Ended(id)) {
        browser.Close(id);
      } else {
        ConnectBrowser(id, now);
        break;
      }
    }
  }
  TellBrowser();
}

void SessionController::ChooseDevice(const DeviceChoice& choice, const std::string& address) {
  const bool was_browser = BrowserChosen();
  device_rules_.device = choice;
  if (was_browser == BrowserChosen()) return;
  if (was_browser) {
    if (session_.connected.load()) EndBrowserLink(LinkReason::kNone);
    if (env_.stop_serving) env_.stop_serving();
    next_search_ = env_.clock.Ticks();
    return;
  }
  // The serial device gives way: its script is stopped and its port let go, or it would run on
  // beside the phone with no one reading it.
  if (session_.connected.load()) {
    if (session_.started.load()) ProfileOf(kind_).stop(session_, console_);
    connection_.Disconnect();
    serial_.CloseRestoring();
    ReleaseHeld();
    session_.connected = 0;
    session_.started = false;
    status_.reason = LinkReason::kNone;
  }
  if (env_.start_pairing) env_.start_pairing(address);
}

void SessionController::PairPhone(const std::string& address) {
  Post([this, address] {
    if (!BrowserChosen()) return ChooseDevice(DeviceKind::kBrowser, address);
    if (env_.start_pairing) env_.start_pairing(address);
  });
}

void SessionController::DisconnectPhone() {
  Post([this] {
    if (!BrowserChosen() || !session_.connected.load()) return;
    EndBrowserLink(LinkReason::kNone);
    env_.diag.Report(DiagLevel::kInfo, "disconnected by the user");
  });
}

void SessionController::ForgetPhone() {
  Post([this] {
    if (BrowserChosen() && session_.connected.load()) EndBrowserLink(LinkReason::kNone);
    if (env_.forget_phone) env_.forget_phone();
    // The code shown may be the one the forgotten phone used: a fresh one for the next.
    if (BrowserChosen() && env_.start_pairing) env_.start_pairing({});
  });
}

void SessionController::ConnectBrowser(ConnectionId id, uint32_t now) {
  browser_id_ = id;
  kind_ = DeviceKind::kBrowser;
  status_.port = env_.browser->Label(id);
  status_.device = std::string(DeviceKindName(kind_));
  status_.reason = LinkReason::kNone;
  session_.connected = 1;
  reader_.Reset();
  StartDevice(kind_, session_, console_);
  // A phone that has just come is as one whose samples stalled: its first samples run it.
  stalled_ = true;
  last_byte_ = last_valid_ = last_probe_ = now;
  messages_seen_ = reader_.messages;
  valid_since_start_ = false;
  script_unreadable_ = false;
  next_pause_poll_ = now;
  told_browser_.clear();
  env_.diag.Report(DiagLevel::kInfo, "phone connected from " + status_.port);
}

void SessionController::EndBrowserLink(LinkReason reason) {
  env_.browser->Close(browser_id_);
  reader_.pause_code = -1;
  ReleaseHeld();
  session_.connected = 0;
  session_.started = false;
  session_.paused = true;
  stalled_ = false;
  status_.reason = reason;
  status_.reason_port = status_.port;
  status_.reason_detail.clear();
  if (reason != LinkReason::kNone) {
    env_.diag.Report(DiagLevel::kWarning, "the phone's link from " + status_.port + " ended");
  }
}

// The page reads "state paused|running", "mode NAME", "pausekey N" and "rotation DEGREES" lines;
// they are sent when one changes.
void SessionController::TellBrowser() {
  if (!session_.connected.load()) return;
  const int32_t mode = session_.mode.load();
  const std::string name = mode == 0 ? "Mouse" : mode == 1 ? "LFS mouse" : user_mode_name_;
  const std::string text = std::string("state ") + (session_.paused.load() ? "paused" : "running") +
                           "\nmode " + name + "\npausekey " + std::to_string(PagePauseCode()) +
                           "\nrotation " + std::to_string(session_.rotation);
  if (text == told_browser_) return;
  if (env_.browser->Send(browser_id_, text)) told_browser_ = text;
}

int SessionController::BrowserTimeoutMs(uint32_t now) const {
  int64_t timeout = -1;
  const auto consider = [&](uint32_t deadline) {
    const int64_t ms = Until(deadline, now);
    if (timeout < 0 || ms < timeout) timeout = ms;
  };
  if (session_.connected.load()) {
    if (!session_.paused.load()) consider(last_byte_ + kStallMs);
    if (pause_key_item_ == 0 && !env_.pause_keys) consider(next_pause_poll_);
  }
  if (rate_window_samples_ > 0 || status_.sample_rate > 0) consider(rate_window_start_ + 1000);
  return timeout < 0 ? -1 : static_cast<int>(std::min<int64_t>(timeout + 1, 60000));
}

}  // namespace quorvex
