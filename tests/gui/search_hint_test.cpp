// SPDX-License-Identifier: GPL-3.0-or-later
// The hint shown while no device is connected leads somewhere: the kinds of device the Device
// box allows, each with its guide, the ports searched, and the fix for a port that is denied.

#include "gui/search_hint.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextDocument>
#include <string>
#include <string_view>
#include <vector>

#include "devices/device_registry.h"
#include "support/temp_dir.h"

namespace quorvex {
namespace {

// The text a reader sees, without the markup.
std::string Seen(const QString& rich) {
  QTextDocument document;
  document.setHtml(rich);
  return document.toPlainText().toStdString();
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(SearchHint, NamesTheKindsOfDeviceTheDeviceBoxAllows) {
  struct Case {
    std::string device;
    std::vector<std::string> guides;  // linked
    std::vector<std::string> absent;  // not linked
    std::string says;
  };
  const std::vector<Case> cases = {
      {"auto", {"microbit.md", "bluetooth.md", "plain_stream.md"}, {}, "micro:bit"},
      {"phone", {"bluetooth.md"}, {"microbit.md", "plain_stream.md"}, "Python console"},
      {"microbit", {"microbit.md"}, {"bluetooth.md", "plain_stream.md"}, "USB"},
      {"stream", {"plain_stream.md"}, {"microbit.md", "bluetooth.md"}, "x y z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    const QString rich = SearchHintText({c.device, {}, {}}, QStringLiteral("/guides"));
    const std::string html = rich.toStdString();
    for (const std::string& guide : c.guides) {
      EXPECT_TRUE(Has(html, "href=\"file:///guides/" + guide + "\"")) << html;
    }
    for (const std::string& guide : c.absent) EXPECT_FALSE(Has(html, guide)) << html;
    EXPECT_TRUE(Has(Seen(rich), c.says)) << Seen(rich);
    EXPECT_TRUE(Has(Seen(rich), "No serial port found")) << Seen(rich);
  }
}

// Every device of the registry has its line: all the offered ones in the list, each alone when
// the Device box names it, and an offered device's guide is one of the docs.
TEST(SearchHint, FollowsTheRegistry) {
  const std::string all = SearchHintText({"auto", {}, {}}, QStringLiteral("/guides")).toStdString();
  for (const DeviceEntry& entry : Devices()) {
    SCOPED_TRACE(entry.name);
    const std::string link = std::string("href=\"file:///guides/") + entry.guide + "\"";
    EXPECT_EQ(Has(all, link), entry.offered) << all;
    const std::string alone =
        SearchHintText({entry.name, {}, {}}, QStringLiteral("/guides")).toStdString();
    EXPECT_TRUE(Has(alone, link)) << alone;
    for (const DeviceEntry& other : Devices()) {
      if (std::string_view(other.guide) != entry.guide) EXPECT_FALSE(Has(alone, other.guide));
    }
    if (entry.offered) {
      EXPECT_TRUE(QFile::exists(QStringLiteral(QUORVEX_SOURCE_DIR "/docs/") +
                                QString::fromLatin1(entry.guide)));
    }
  }
  const QString browser = SearchHintText({"browser", {}, {}}, QStringLiteral("/guides"));
  EXPECT_TRUE(Has(Seen(browser), "\"Pair a phone\" and scan the QR code")) << Seen(browser);
  // A name that is no device's, as an old conf.ini may hold, reads as the automatic choice.
  EXPECT_EQ(SearchHintText({"toaster", {}, {}}, QStringLiteral("/guides")).toStdString(), all);
}

TEST(SearchHint, ListsThePortsSearchedAndHowToOpenADeniedOne) {
  const SearchFacts facts{"auto",
                          {"/dev/rfcomm0"},
                          {{"/dev/ttyACM0", "permission denied: join the dialout group"},
                           {"/dev/ttyUSB<1>", "locked: in use by minicom (pid 812)"}}};
  const QString rich = SearchHintText(facts, QStringLiteral("/usr/share/doc/quorvex"));
  const std::string seen = Seen(rich);
  EXPECT_TRUE(Has(seen, "Ports searched: /dev/rfcomm0, /dev/ttyACM0, /dev/ttyUSB<1>")) << seen;
  EXPECT_TRUE(Has(seen, "then log in again")) << seen;
  EXPECT_TRUE(Has(rich.toStdString(), "file:///usr/share/doc/quorvex/permissions.md"));

  // A port held by another program is no matter of permission.
  const SearchFacts held{"auto", {}, {{"/dev/ttyACM0", "locked: in use by minicom (pid 812)"}}};
  EXPECT_FALSE(Has(SearchHintText(held, QStringLiteral("/g")).toStdString(), "permissions.md"));
}

TEST(SearchHint, LinksTheInstalledGuidesElseTheCheckouts) {
  TempDir prefix;
  QDir().mkpath(QString::fromStdString(prefix.File("bin")));
  const QString checkout = QStringLiteral(QUORVEX_SOURCE_DIR) + QStringLiteral("/docs");
  EXPECT_EQ(GuideFolder(prefix.File("bin")), checkout);
  const QString installed = QString::fromStdString(prefix.File("share/doc/quorvex"));
  QDir().mkpath(installed);
  QFile file(installed + QStringLiteral("/permissions.md"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  EXPECT_EQ(GuideFolder(prefix.File("bin")), installed);
}

}  // namespace
}  // namespace quorvex
