// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

#include <unistd.h>

#include <QCommandLineParser>
#include <filesystem>
#include <system_error>

#include "devices/browser/listen_address.h"
#include "devices/device_registry.h"
#include "modes/paths.h"
#include "quorvex_version.h"

namespace quorvex {

namespace fs = std::filesystem;

namespace {

// The nearest folder of `path` that exists, where the saves would make the rest.
fs::path NearestExisting(fs::path path) {
  std::error_code ec;
  path = fs::absolute(path, ec);
  while (!path.empty() && !fs::exists(path, ec)) {
    if (path == path.parent_path()) break;
    path = path.parent_path();
  }
  return path;
}

// Why no folder can be made at `dir` (which does not exist): the nearest existing part of its
// path is a file, or a folder that takes no writes.
std::string CannotMake(const fs::path& dir) {
  const fs::path existing = NearestExisting(dir);
  std::error_code ec;
  if (!fs::is_directory(existing, ec)) return existing.string() + " is not a folder";
  if (!FolderTakesWrites(existing.string())) {
    return "cannot make a folder in " + existing.string() + ": permission denied";
  }
  return {};
}

CommandLine Done(int code, std::string text) {
  CommandLine result;
  result.done = true;
  result.exit_code = code;
  result.text = std::move(text);
  return result;
}

CommandLine UsageError(const std::string& what) {
  return Done(kExitUsage, "quorvex: " + what + "\nTry 'quorvex --help' for more information.\n");
}

}  // namespace

std::string ConfigFileProblem(const std::string& file) {
  std::error_code ec;
  const fs::file_status status = fs::status(file, ec);
  if (fs::is_directory(status)) return file + " is a folder, not a settings file";
  if (fs::exists(status)) {
    if (!fs::is_regular_file(status)) return file + " is not a regular file";
    if (::access(file.c_str(), R_OK) != 0) return "cannot read " + file + ": permission denied";
  }
  // Saves replace the file through a new one beside it: its folder must take writes.
  const fs::path folder = fs::absolute(fs::path(file), ec).parent_path();
  if (fs::is_directory(folder, ec)) {
    return FolderTakesWrites(folder.string())
               ? std::string()
               : "cannot save " + file + ": permission denied in " + folder.string();
  }
  const std::string why = CannotMake(folder);
  return why.empty() ? why : "cannot save " + file + ": " + why;
}

std::string ModesFolderProblem(const std::string& dir) {
  std::error_code ec;
  const fs::file_status status = fs::status(dir, ec);
  if (fs::exists(status)) {
    if (!fs::is_directory(status)) return dir + " is not a folder";
    if (!FolderTakesWrites(dir)) return "cannot write in " + dir + ": permission denied";
    return {};
  }
  const std::string why = CannotMake(dir);
  return why.empty() ? why : "cannot make " + dir + ": " + why;
}

CommandLine ParseCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Turns a phone or a micro:bit with an accelerometer into a motion controller."));
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Show this help and exit."));
  const QCommandLineOption version(QStringLiteral("version"),
                                   QStringLiteral("Show the version and exit."));
  const QCommandLineOption verbose(QStringLiteral("verbose"),
                                   QStringLiteral("Report what the program is doing on stderr."));
  const QCommandLineOption port(QStringLiteral("port"),
                                QStringLiteral("Use only the serial port PATH."),
                                QStringLiteral("PATH"));
  const QCommandLineOption config(QStringLiteral("config"),
                                  QStringLiteral("Keep the settings in FILE."),
                                  QStringLiteral("FILE"));
  const QCommandLineOption modes(QStringLiteral("modes"),
                                 QStringLiteral("Keep the user modes in DIR."),
                                 QStringLiteral("DIR"));
  const QCommandLineOption mode(
      QStringLiteral("mode"),
      QStringLiteral("Show the mode NAME at start (\"Mouse\", \"LFS mouse\" "
                     "or a user mode)."),
      QStringLiteral("NAME"));
  const QCommandLineOption device(
      QStringLiteral("device"),
      QString::fromStdString("Speak to the device as PROFILE: " + DeviceChoicesText() + "."),
      QStringLiteral("PROFILE"));
  const QCommandLineOption listen(
      QStringLiteral("listen"),
      QStringLiteral("Serve the phone's browser on ADDRESS, at PORT (1025 to 65535) if given."),
      QStringLiteral("ADDRESS[:PORT]"));
  parser.addOptions({help, version, verbose, port, config, modes, mode, device, listen});

  if (!parser.parse(arguments)) return UsageError(parser.errorText().toStdString());
  if (parser.isSet(help)) return Done(kExitOk, parser.helpText().toStdString());
  if (parser.isSet(version)) return Done(kExitOk, std::string("quorvex ") + kVersion + "\n");
  if (!parser.positionalArguments().isEmpty()) {
    return UsageError("unexpected argument '" + parser.positionalArguments().first().toStdString() +
                      "': the program takes options only");
  }
  for (const QCommandLineOption* option : {&port, &config, &modes, &mode, &device, &listen}) {
    const QString name = option->names().first();
    if (parser.values(name).size() > 1) {
      return UsageError("--" + name.toStdString() + " is given more than once");
    }
    if (parser.isSet(name) && parser.value(name).isEmpty()) {
      return UsageError("--" + name.toStdString() + " needs a value");
    }
  }

  CommandLine result;
  Options& options = result.options;
  options.verbose = parser.isSet(verbose);
  options.port = parser.value(port).toStdString();
  options.config = parser.value(config).toStdString();
  options.modes = parser.value(modes).toStdString();
  options.mode = parser.value(mode).toStdString();
  options.device = parser.value(device).toStdString();
  options.listen = parser.value(listen).toStdString();
  if (parser.isSet(device) && !IsOfferedChoice(options.device)) {
    return UsageError("--device takes " + DeviceChoicesText() + ", not '" + options.device + "'");
  }
  if (parser.isSet(listen) && !ParseListenAddress(options.listen)) {
    return UsageError(
        "--listen takes an IPv4 ADDRESS or ADDRESS:PORT with a port from 1025 to "
        "65535, not '" +
        options.listen + "'");
  }
  if (!options.config.empty()) {
    if (const std::string why = ConfigFileProblem(options.config); !why.empty()) {
      return UsageError("--config: " + why);
    }
  }
  if (!options.modes.empty()) {
    if (const std::string why = ModesFolderProblem(options.modes); !why.empty()) {
      return UsageError("--modes: " + why);
    }
  }
  return result;
}

}  // namespace quorvex
