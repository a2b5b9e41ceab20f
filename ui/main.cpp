// The quarvel program: the application object, the main window, the event loop.
#include <QApplication>
#include <clocale>
#include <string>
#include <vector>

#include "ui/GZPMain.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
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
