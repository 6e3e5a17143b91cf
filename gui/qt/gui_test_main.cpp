// The window tests: the message windows, then the program's windows.
#include <QApplication>

int RunWindowsTests(int argc, char** argv);
int RunProgramTests(int argc, char** argv);

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  int failed = RunWindowsTests(argc, argv);
  failed += RunProgramTests(argc, argv);
  return failed == 0 ? 0 : 1;
}
