// The quarvel program: the application object, the main window, the event loop.
#include <QApplication>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ops/Interrupt.h"
#include "ui/GZPMain.h"
#include "ui/Settings.h"
#include "ui/Translations.h"

namespace {

constexpr const char* kUsage =
    "usage: quarvel [ARCHIVE]\n"
    "Opens the Quarvel window, the editor for GZP archives, and lists ARCHIVE in it when\n"
    "one is given.\n\n"
    "Options:\n"
    "  --help      show this help and exit\n"
    "  --version   show the version and exit\n\n"
    "Without a display, start it under a virtual one: xvfb-run -a quarvel [ARCHIVE]\n"
    "The command-line tool gzp runs the same operations without a window.\n";

// --help and --version as the first argument are answered without a window and without a display.
// To open an archive of either name, give it as ./--help.
bool AnsweredWithoutWindow(int argc, char** argv) {
  if (argc < 2) return false;
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fputs(kUsage, stdout);
    return true;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("quarvel %s\n", QUARVEL_VERSION);
    return true;
  }
  return false;
}

// True when Qt would find no display to open and give up with a message that suggests reinstalling:
// there is no X or Wayland display, and no platform was chosen by hand.
bool NoDisplay(int argc, char** argv) {
#if defined(Q_OS_LINUX)
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return false;
  }
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "-platform") == 0) return false;
  return true;
#else
  (void)argc;
  (void)argv;
  return false;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  if (AnsweredWithoutWindow(argc, argv)) return std::fflush(stdout) == 0 ? 0 : 1;
  if (NoDisplay(argc, argv)) {
    std::fputs(
        "quarvel: no display found. To run the window without one, use a virtual display:\n"
        "  xvfb-run -a quarvel [archive.gzp]\n",
        stderr);
    return 1;
  }
  QApplication application(argc, argv);
  // The desktop file's name without ".desktop": the id it shares with the metainfo and the icon,
  // by which a Wayland desktop finds the window's icon and entry.
  QGuiApplication::setDesktopFileName(QStringLiteral("invalid.quarvel.quarvel"));
  quarvel::InstallInterruptHandlers();
  // Qt has already set LC_ALL from the user's locale. It is set again here so that the dates of the
  // list follow LC_TIME whatever Qt does. Numbers stay in the "C" locale, so that the compression
  // texts use a full stop whatever the regional settings say.
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  quarvel::ui::InstallTranslations(application);

  // The arguments exactly as the platform delivers them, after QApplication has taken
  // out its own options.
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  quarvel::ui::KeepSettingsForTheUser();
  auto window = quarvel::ui::StartMainWindow(arguments);
  return application.exec();
}
