// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/browser/pairing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "devices/browser/step_clock.h"
#include "support/temp_dir.h"

namespace quorvex {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

struct PairingTest : ::testing::Test {
  StepClock clock;
  TempDir dir;
  std::string hash_file = dir.File("config/quorvex/phone_secret");
  Pairing pairing{clock, hash_file};
};

TEST_F(PairingTest, TheTokenAdmitsOnePhoneAndThatPhoneKeepsItsSecret) {
  const std::string token = pairing.NewToken();
  EXPECT_EQ(token.size(), 32u);  // 128 bits in hex
  EXPECT_TRUE(pairing.TokenFresh());
  EXPECT_FALSE(pairing.HasPhone());
  const AdmissionResult first = pairing.Admit(token);
  ASSERT_EQ(first.admission, Admission::kNewPhone);
  EXPECT_EQ(first.secret.size(), 64u);
  EXPECT_TRUE(pairing.HasPhone());
  EXPECT_FALSE(pairing.TokenFresh());
  EXPECT_EQ(pairing.Admit(token).admission, Admission::kOtherPhone);
  EXPECT_EQ(pairing.Admit(first.secret).admission, Admission::kKnownPhone);
  EXPECT_EQ(pairing.Admit(first.secret).admission, Admission::kKnownPhone);

  // The PC keeps the hash alone, readable by its user only; a restart still knows the phone.
  struct stat info {};
  ASSERT_EQ(stat(hash_file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600);
  const std::string kept = ReadAll(hash_file);
  EXPECT_EQ(kept.size(), 65u);
  EXPECT_EQ(kept.find(first.secret), std::string::npos);
  EXPECT_EQ(kept.find(token), std::string::npos);
  Pairing restarted{clock, hash_file};
  EXPECT_TRUE(restarted.HasPhone());
  EXPECT_EQ(restarted.Admit(first.secret).admission, Admission::kKnownPhone);
  EXPECT_EQ(restarted.Admit(token).admission, Admission::kRefused);  // tokens are not kept
}

TEST_F(PairingTest, TheTokenExpiresAfterFiveMinutesOnTheSessionsClock) {
  const std::string token = pairing.NewToken();
  clock.Advance(kTokenLifeMs - 1);  // across the wrap of the millisecond count
  EXPECT_TRUE(pairing.TokenFresh());
  clock.Advance(1);
  EXPECT_FALSE(pairing.TokenFresh());
  EXPECT_EQ(pairing.Admit(token).admission, Admission::kExpired);
  EXPECT_FALSE(pairing.HasPhone());
  // A new pairing makes a new token; the old one is nobody's any more.
  const std::string renewed = pairing.NewToken();
  EXPECT_NE(renewed, token);
  EXPECT_EQ(pairing.Admit(token).admission, Admission::kRefused);
  EXPECT_EQ(pairing.Admit(renewed).admission, Admission::kNewPhone);
}

TEST_F(PairingTest, RefusesEverythingElse) {
  const std::string token = pairing.NewToken();
  for (const std::string& wrong : {std::string(), token.substr(0, 31), token + "0",
                                   std::string(token.size(), '0'), std::string(1 << 16, 'x')})
    EXPECT_EQ(pairing.Admit(wrong).admission, Admission::kRefused) << wrong.size();
  EXPECT_EQ(pairing.Admit(token).admission, Admission::kNewPhone);
}

TEST_F(PairingTest, ASecondPairingReplacesTheFirstPhoneAndForgetDropsIt) {
  const std::string first = pairing.Admit(pairing.NewToken()).secret;
  const std::string second = pairing.Admit(pairing.NewToken()).secret;
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(pairing.Admit(first).admission, Admission::kRefused);
  EXPECT_EQ(pairing.Admit(second).admission, Admission::kKnownPhone);
  pairing.Forget();
  EXPECT_TRUE(pairing.SaveError().empty());
  EXPECT_FALSE(pairing.HasPhone());
  EXPECT_EQ(pairing.Admit(second).admission, Admission::kRefused);
  EXPECT_FALSE(std::ifstream(hash_file).good());
  EXPECT_FALSE(Pairing(clock, hash_file).HasPhone());
}

TEST_F(PairingTest, AHashThatCannotBeSavedPairsNobody) {
  // The folder the hash belongs in is a file: the save fails, and the page is not told a secret
  // that the PC would forget.
  std::ofstream(dir.File("blocked")) << "x";
  Pairing blocked{clock, dir.File("blocked/phone_secret")};
  const AdmissionResult result = blocked.Admit(blocked.NewToken());
  EXPECT_EQ(result.admission, Admission::kRefused);
  EXPECT_TRUE(result.secret.empty());
  EXPECT_NE(blocked.SaveError().find("Cannot save"), std::string::npos);
  EXPECT_FALSE(blocked.HasPhone());
}

TEST_F(PairingTest, AnUnreadableHashFileKnowsNoPhone) {
  for (const char* text : {"", "zz\n", "0011\n"}) {
    std::ofstream(hash_file) << text;
    EXPECT_FALSE(Pairing(clock, hash_file).HasPhone()) << text;
  }
}

}  // namespace
}  // namespace quorvex
