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

namespace {

// True where the toolkit would find no display to open and give up with a message that
// suggests reinstalling: no X or Wayland display, and no platform chosen by hand.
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
  if (NoDisplay(argc, argv)) {
    std::fputs(
        "quarvel: no display found. To run the window without one, use a virtual display:\n"
        "  xvfb-run -a quarvel [archive.gzp]\n",
        stderr);
    return 1;
  }
  QApplication application(argc, argv);
  quarvel::InstallInterruptHandlers();
  // Qt has already taken the user's locale for LC_ALL; restated so that the dates of the
  // list follow LC_TIME whatever Qt does. Numbers stay "C": the compression texts use a
  // full stop whatever the regional settings say.
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");

  // The arguments exactly as the platform delivers them, Qt's own options taken out.
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  auto window = quarvel::ui::StartMainWindow(arguments);
  return application.exec();
}
