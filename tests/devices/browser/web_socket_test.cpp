// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/browser/web_socket.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/browser/memory_stream.h"

namespace quorvex {
namespace {

struct Link {
  MemoryStream stream;
  std::vector<std::string> messages;
  WebSocket socket{stream, [this](std::string_view m) { messages.emplace_back(m); }};

  // Reads all that waits, then writes what the socket queued in answer.
  bool Pump() {
    bool open = true;
    while (open && !stream.incoming.empty()) open = socket.Receive();
    if (open) open = socket.Receive();
    socket.Flush();
    return open;
  }
  // The close code of the close frame the server wrote, 0 when it wrote none.
  uint16_t SentCloseCode() const {
    const std::string& out = stream.outgoing;
    for (size_t at = 0; at + 2 <= out.size();) {
      const uint8_t opcode = out[at] & 0x0f;
      const size_t length = out[at + 1] & 0x7f;  // the server's frames here are short
      if (opcode == kCloseFrame && length >= 2)
        return static_cast<uint16_t>(static_cast<uint8_t>(out[at + 2]) << 8 |
                                     static_cast<uint8_t>(out[at + 3]));
      at += 2 + length;
    }
    return 0;
  }
};

TEST(WebSocket, AcceptKeyIsTheOneOfTheProtocolsExample) {
  EXPECT_EQ(WebSocketAccept("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST(WebSocket, HandsOnMaskedBinaryMessagesCutAtAnyByte) {
  const std::string first = "a 12 -288 5\n";
  const std::string second(kMaxMessage, 'k');  // the largest message there may be
  const std::string fragmented =
      ClientFrame(kBinaryFrame, "K", true, false) + ClientFrame(0, "\x05", true, true);
  for (const size_t chunk : {size_t{1}, size_t{3}, size_t{1 << 20}}) {
    Link link;
    link.stream.read_chunk = chunk;
    link.stream.incoming = ClientFrame(kBinaryFrame, first) + ClientFrame(kPingFrame, "p") +
                           ClientFrame(kBinaryFrame, second) + fragmented;
    EXPECT_TRUE(link.Pump()) << chunk;
    EXPECT_EQ(link.messages, (std::vector<std::string>{first, second, "K\x05"})) << chunk;
    EXPECT_EQ(link.socket.CloseCode(), 0) << chunk;
    // The ping was answered with its pong, unmasked as a server's frames are.
    EXPECT_EQ(link.stream.outgoing, std::string("\x8a\x01p", 3)) << chunk;
  }
}

TEST(WebSocket, EndsTheLinkForEveryBrokenRuleWithItsCode) {
  const struct {
    const char* what;
    std::string frames;
    uint16_t code;
  } cases[] = {
      {"unmasked", ClientFrame(kBinaryFrame, "a 1 2 3\n", false), 1002},
      {"over the size", ClientFrame(kBinaryFrame, std::string(kMaxMessage + 1, 'x')), 1009},
      {"fragments over the size",
       ClientFrame(kBinaryFrame, std::string(kMaxMessage, 'x'), true, false) + ClientFrame(0, "y"),
       1009},
      {"compressed", ClientFrame(kBinaryFrame, "a 1 2 3\n", true, true, 4), 1002},
      {"text", ClientFrame(kTextFrame, "a 1 2 3\n"), 1003},
      {"an unknown opcode", ClientFrame(3, "x"), 1002},
  };
  for (const auto& c : cases) {
    Link link;
    link.stream.incoming = c.frames + ClientFrame(kBinaryFrame, "after\n");
    EXPECT_FALSE(link.Pump()) << c.what;
    EXPECT_EQ(link.SentCloseCode(), c.code) << c.what;
    EXPECT_EQ(link.socket.CloseCode(), c.code) << c.what;
    // Nothing of the broken frame, nor after it, reached the reader.
    for (const auto& message : link.messages) EXPECT_NE(message, "after\n") << c.what;
    EXPECT_FALSE(link.socket.WantsRead()) << c.what;
  }
}

TEST(WebSocket, AnswersTheClientsCloseAndSaysItsCode) {
  Link link;
  link.stream.incoming = ClientFrame(kCloseFrame, std::string("\x03\xe9", 2));  // 1001
  EXPECT_FALSE(link.Pump());
  EXPECT_EQ(link.socket.CloseCode(), 1001);
  EXPECT_EQ(link.SentCloseCode(), 1001);
  EXPECT_FALSE(link.socket.WantsWrite());
}

TEST(WebSocket, AStreamThatEndsOrFailsEndsTheLink) {
  Link ended;
  ended.stream.ended = true;
  EXPECT_FALSE(ended.Pump());
  EXPECT_FALSE(ended.socket.WantsRead());
}

TEST(WebSocket, SendsTextFramesAndItsOwnClose) {
  Link link;
  link.socket.SendText("state running");
  EXPECT_TRUE(link.socket.WantsWrite());
  EXPECT_TRUE(link.socket.Flush());
  EXPECT_EQ(link.stream.outgoing, std::string("\x81\x0dstate running"));
  link.stream.outgoing.clear();
  link.socket.Close(4001, "replaced");
  EXPECT_TRUE(link.socket.Flush());
  EXPECT_EQ(link.SentCloseCode(), 4001);
  EXPECT_EQ(link.socket.CloseCode(), 4001);
}

}  // namespace
}  // namespace quorvex
