// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The emulated devices as the end-to-end tests drive them, one shape for all: start, tilt, hold a
// key, and what the device itself shows while paused, running and after the program stopped its
// script. A scenario written once runs on each of them.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "support/emulated_microbit.h"
#include "support/emulated_phone.h"
#include "support/plain_stream_device.h"
#include "support/wait_for.h"

namespace quorvex {

// The device's keys by the phone's key that they stand for.
enum class DeviceKey { kOne, kThree };
// Tilts that move the pointer in the Mouse mode.
enum class Tilt { kFlat, kRight, kLeft };

struct E2eDevice {
  virtual ~E2eDevice() = default;
  virtual bool Start() = 0;
  virtual std::string Link() const = 0;
  // The conf.ini lines that choose it ("" where the search finds it by itself).
  virtual std::string ConfLines() const = 0;
  // The profile's name in "connected to LINK as NAME".
  virtual std::string ProfileName() const = 0;
  virtual bool SetTilt(Tilt tilt) = 0;
  virtual bool Press(DeviceKey key) = 0;
  virtual bool Release(DeviceKey key) = 0;
  // Round and round, so that every sample moves the pointer.
  virtual bool Circle() = 0;
  // Whether the device itself shows that it is paused (or running) within `ms`; true for a
  // device that shows nothing.
  virtual bool ShowsPaused(int ms) = 0;
  virtual bool ShowsRunning(int ms) = 0;
  // What is wrong with the device after the program stopped: "" when its script was stopped
  // and the device is as the program found it.
  virtual std::string WrongAfterStop() = 0;
  // The device's state for a failure message.
  virtual std::string Describe() = 0;
};

class PhoneUnderTest final : public E2eDevice {
 public:
  bool Start() override { return phone_.Start(40) && phone_.Control("tilt 0 0 0") == "ok"; }
  std::string Link() const override { return phone_.Link(); }
  std::string ConfLines() const override { return ""; }
  std::string ProfileName() const override { return "phone"; }
  // In the phone's units, y = -70 aims at the right edge and y = 70 at the left.
  bool SetTilt(Tilt tilt) override {
    const char* y = tilt == Tilt::kRight ? "-70" : tilt == Tilt::kLeft ? "70" : "0";
    return phone_.Control(std::string("tilt 0 ") + y + " 0") == "ok";
  }
  bool Press(DeviceKey key) override { return phone_.Control("press " + Code(key)) == "ok"; }
  bool Release(DeviceKey key) override { return phone_.Control("release " + Code(key)) == "ok"; }
  bool Circle() override { return phone_.Control("circle 60 2000") == "ok"; }
  bool ShowsPaused(int ms) override { return ScreenShows("PAUSE", ms); }
  bool ShowsRunning(int ms) override {
    return WaitFor(ms, [&] { return Screen().find("PAUSE") == std::string::npos; });
  }
  std::string WrongAfterStop() override {
    return ScreenShows("STOP", 30000) ? "" : "the phone's screen shows no STOP";
  }
  std::string Describe() override { return "phone: " + Screen(); }

 private:
  static std::string Code(DeviceKey key) { return key == DeviceKey::kOne ? "49" : "51"; }
  std::string Screen() { return phone_.Control("screen"); }
  bool ScreenShows(const std::string& text, int ms) {
    return WaitFor(ms, [&] { return Screen().find(text) != std::string::npos; });
  }

  EmulatedPhone phone_;
};

class MicrobitUnderTest final : public E2eDevice {
 public:
  static constexpr const char* kPausedImage = "image 09090:09090:09090:09090:09090";
  static constexpr const char* kRunningImage = "image 09000:09900:09990:09900:09000";

  explicit MicrobitUnderTest(EmulatedMicrobit::Options options = {}) : options_(options) {}

  bool Start() override { return board_.Start(options_); }
  std::string Link() const override { return board_.Link(); }
  std::string ConfLines() const override { return "device=microbit\r\n"; }
  std::string ProfileName() const override { return "microbit"; }
  // Milli-g on the board's axes: x > 0 is tilted to the right.
  bool SetTilt(Tilt tilt) override {
    return board_.SetTilt(tilt == Tilt::kRight  ? 400
                          : tilt == Tilt::kLeft ? -400
                                                : 0,
                          0, tilt == Tilt::kFlat ? -1000 : -900);
  }
  // A is the phone's '1', B its '3'.
  bool Press(DeviceKey key) override { return board_.Press(Button(key)); }
  bool Release(DeviceKey key) override { return board_.Release(Button(key)); }
  bool Circle() override { return board_.Control("circle 300 2000") == "ok"; }
  bool ShowsPaused(int ms) override { return Shows(kPausedImage, ms); }
  bool ShowsRunning(int ms) override { return Shows(kRunningImage, ms); }
  std::string WrongAfterStop() override {
    if (!WaitFor(30000, [&] { return board_.Control("running") == "no"; })) {
      return "the script still runs on the board\n" + board_.OutputLog();
    }
    if (board_.Display() != "image 00000:00000:00000:00000:00000") {
      return "the board is not dark: " + board_.Display();
    }
    // The REPL is back: a carriage return on the port, which the program let go, gets ">>> ".
    const std::string answer = AnswerToCarriageReturn();
    return answer.find(">>> ") != std::string::npos ? "" : "no prompt on the board: " + answer;
  }
  std::string Describe() override { return "board: " + board_.Display(); }

  EmulatedMicrobit& board() { return board_; }
  bool Shows(const std::string& image, int ms) {
    return WaitFor(ms, [&] { return board_.Display() == image; });
  }

 private:
  static const char* Button(DeviceKey key) { return key == DeviceKey::kOne ? "a" : "b"; }

  std::string AnswerToCarriageReturn() {
    const int fd = open(board_.Link().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return "cannot open " + board_.Link();
    std::string answer;
    if (write(fd, "\r", 1) == 1) {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (answer.find(">>> ") == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd entry{fd, POLLIN, 0};
        char buffer[256];
        if (poll(&entry, 1, 100) <= 0) continue;
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) break;
        answer.append(buffer, size_t(got));
      }
    }
    close(fd);
    return answer;
  }

  EmulatedMicrobit::Options options_;
  EmulatedMicrobit board_;
};

class StreamUnderTest final : public E2eDevice {
 public:
  bool Start() override { return device_.Start(); }
  std::string Link() const override { return device_.Link(); }
  std::string ConfLines() const override { return ""; }
  std::string ProfileName() const override { return "stream"; }
  // In the phone's units, as the phone.
  bool SetTilt(Tilt tilt) override {
    return device_.SetTilt(0, tilt == Tilt::kRight ? -70 : tilt == Tilt::kLeft ? 70 : 0, 0);
  }
  bool Press(DeviceKey key) override { return device_.Press(Code(key)); }
  bool Release(DeviceKey key) override { return device_.Release(Code(key)); }
  bool Circle() override { return device_.Control("circle 100 2000") == "ok"; }
  // The pause is the PC's alone: the device shows nothing.
  bool ShowsPaused(int) override { return true; }
  bool ShowsRunning(int) override { return true; }
  std::string WrongAfterStop() override {
    return NothingTyped() ? "" : "something was typed to the device: " + device_.InputLog();
  }
  std::string Describe() override { return "typed to the device: " + device_.InputLog(); }

  // Nothing but carriage returns went to the device: no script, no command.
  bool NothingTyped() const {
    const std::string in = device_.InputLog();
    return std::all_of(in.begin(), in.end(), [](char c) { return c == '\r'; });
  }

 private:
  static int Code(DeviceKey key) { return key == DeviceKey::kOne ? 49 : 51; }

  PlainStreamDevice device_;
};

// The device of a parameter's name: "Phone", "Microbit" or "Stream".
inline std::unique_ptr<E2eDevice> MakeE2eDevice(const std::string& name) {
  if (name == "Phone") return std::make_unique<PhoneUnderTest>();
  if (name == "Microbit") return std::make_unique<MicrobitUnderTest>();
  if (name == "Stream") return std::make_unique<StreamUnderTest>();
  return nullptr;
}

}  // namespace quorvex
