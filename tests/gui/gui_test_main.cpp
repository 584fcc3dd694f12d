// The main of pellix_gui_tests: runs every registered QtTest class in name order, or only those
// named (comma-separated) in the environment variable PELLIX_GUI_TEST_CLASSES. Command-line
// arguments go to each class's run. Fails when any class fails.

#include <QApplication>
#include <QByteArray>
#include <QList>
#include <QtTest/QtTest>

#include <cstdio>
#include <map>
#include <string>

#include "gui_test_registry.hpp"

namespace {

std::map<std::string, GuiTestFactory>& registry() {
  static std::map<std::string, GuiTestFactory> tests;
  return tests;
}

}  // namespace

bool register_gui_test(const char* name, GuiTestFactory factory) {
  registry().emplace(name, std::move(factory));
  return true;
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QList<QByteArray> wanted = qgetenv("PELLIX_GUI_TEST_CLASSES").split(',');
  const bool run_all = qEnvironmentVariableIsEmpty("PELLIX_GUI_TEST_CLASSES");
  int failed_classes = 0;
  int ran = 0;
  for (const auto& [name, factory] : registry()) {
    if (!run_all && !wanted.contains(QByteArray(name.c_str()))) continue;
    std::unique_ptr<QObject> test = factory();
    if (QTest::qExec(test.get(), argc, argv) != 0) ++failed_classes;
    ++ran;
  }
  if (ran == 0) {
    std::fprintf(stderr, "no test class to run\n");
    return 1;
  }
  return failed_classes == 0 ? 0 : 1;
}
