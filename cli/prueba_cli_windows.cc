// A Ctrl-C sent to the test itself, on Windows: through the console. Wine
// refuses to send one through the console a program gets when its output is
// redirected; a console of the test's own takes it.
#include <windows.h>

#include "cli/prueba_cli.h"

namespace cli::prueba {

bool interrumpir_este_proceso() {
  if (GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) return true;
  FreeConsole();
  return AllocConsole() && GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
}

}  // namespace cli::prueba
