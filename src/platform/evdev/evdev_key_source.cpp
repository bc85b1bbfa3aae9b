// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/evdev/evdev_key_source.h"

#include <fcntl.h>
#include <linux/input.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/keys/vk_table.h"

namespace quorvex {

namespace {

constexpr unsigned kBitsPerWord = sizeof(long) * 8;  // the kernel writes the mask in longs
constexpr unsigned kLastKeyboardKey = 0xFF;          // the buttons start at BTN_MISC, 0x100

class EvdevKeySource final : public KeyEventSource {
 public:
  EvdevKeySource(std::vector<int> fds, const LetterKeys& letters)
      : epoll_fd_(epoll_create1(EPOLL_CLOEXEC)), letters_(letters) {
    for (int fd : fds) {
      epoll_event e{};
      e.events = EPOLLIN;
      e.data.fd = fd;
      epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &e);
      devices_.push_back({fd, {}});
    }
  }
  ~EvdevKeySource() override {
    for (const Device& d : devices_) close(d.fd);
    close(epoll_fd_);
  }
  EvdevKeySource(const EvdevKeySource&) = delete;
  EvdevKeySource& operator=(const EvdevKeySource&) = delete;

  int Fd() const override { return epoll_fd_; }

  std::vector<KeyEvent> ReadEvents() override {
    std::vector<KeyEvent> events;
    for (auto it = devices_.begin(); it != devices_.end();) {
      if (Drain(*it, events)) {
        ++it;
      } else {  // unplugged, or the writer of a pipe gone: never readable again
        epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, it->fd, nullptr);
        close(it->fd);
        it = devices_.erase(it);
      }
    }
    return events;
  }

 private:
  struct Device {
    int fd;
    std::string partial;  // the start of a record that a pipe split
  };

  // Reads what waits on one device; false when it is gone.
  bool Drain(Device& d, std::vector<KeyEvent>& events) {
    char buffer[64 * sizeof(input_event)];
    for (;;) {
      const ssize_t n = read(d.fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno == EAGAIN;
      if (n == 0) return false;
      d.partial.append(buffer, static_cast<size_t>(n));
      size_t used = 0;
      for (; used + sizeof(input_event) <= d.partial.size(); used += sizeof(input_event)) {
        input_event e;
        std::memcpy(&e, d.partial.data() + used, sizeof e);
        Take(e, events);
      }
      d.partial.erase(0, used);
    }
  }

  void Take(const input_event& e, std::vector<KeyEvent>& events) const {
    if (e.type != EV_KEY || e.value == 2) return;  // 2: an auto-repeat
    const char letter = LetterOfLinuxKey(e.code, letters_);
    const uint16_t vk = letter ? static_cast<uint16_t>(letter) : VkOfLinuxKey(e.code);
    if (vk != 0) events.push_back({vk, e.value != 0});
  }

  const int epoll_fd_;
  const LetterKeys letters_;
  std::vector<Device> devices_;
};

}  // namespace

bool HasKeyboardKeys(const std::string& capabilities) {
  std::istringstream words(capabilities);
  std::vector<unsigned long> mask;  // the highest word first, as written
  std::string word;
  while (words >> word) mask.push_back(std::strtoul(word.c_str(), nullptr, 16));
  for (unsigned key = 1; key <= kLastKeyboardKey; ++key) {
    const size_t from_end = key / kBitsPerWord;
    if (from_end >= mask.size()) break;
    if ((mask[mask.size() - 1 - from_end] >> (key % kBitsPerWord)) & 1) return true;
  }
  return false;
}

std::unique_ptr<KeyEventSource> MakeEvdevKeySource(std::vector<int> fds,
                                                   const LetterKeys& letters) {
  return std::make_unique<EvdevKeySource>(std::move(fds), letters);
}

EvdevKeyboards OpenEvdevKeyboards(Diagnostics& diagnostics, const std::string& sysfs_root,
                                  const std::string& dev_root, const LetterKeys& letters) {
  namespace fs = std::filesystem;
  std::vector<int> fds;
  int unreadable = 0;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(sysfs_root, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("event", 0) != 0) continue;
    std::ifstream caps(entry.path() / "device" / "capabilities" / "key");
    std::string line;
    if (!std::getline(caps, line) || !HasKeyboardKeys(line)) continue;
    const std::string node = dev_root + "/" + name;
    const int fd = open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      ++unreadable;
      diagnostics.Report(DiagLevel::kInfo, "Keyboard " + node + " not read: " + strerror(errno));
      continue;
    }
    diagnostics.Report(DiagLevel::kInfo, "The PC pause key is read from " + node);
    fds.push_back(fd);
  }
  EvdevKeyboards result;
  if (fds.empty()) {
    result.text =
        unreadable > 0
            ? "The keyboards (" + dev_root +
                  "/event*) are not readable here: only the window's button and the phone's key "
                  "can pause. Members of the input group can read them."
            : "No keyboard found to read the PC pause key from: only the window's button and "
              "the phone's key can pause.";
    diagnostics.Report(DiagLevel::kWarning, result.text);
    return result;
  }
  result.source = MakeEvdevKeySource(std::move(fds), letters);
  return result;
}

}  // namespace quorvex
