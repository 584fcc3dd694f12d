#pragma once

// Registration of QtTest classes into the one pellix_gui_tests binary. In a test file:
//
//   class MyTest : public QObject { Q_OBJECT ... };
//   PELLIX_GUI_TEST(MyTest)
//   #include "my_test.moc"
//
// Skip inside test functions or init(), never in initTestCase: with Qt 6.4 a skip there also
// empties every class that runs after it in the same binary.

#include <QObject>

#include <functional>
#include <memory>

using GuiTestFactory = std::function<std::unique_ptr<QObject>()>;

// Adds a test class under its name; returns a value for a static initializer.
bool register_gui_test(const char* name, GuiTestFactory factory);

#define PELLIX_GUI_TEST(TestClass)                           \
  static const bool pellix_gui_test_registered_##TestClass = \
      register_gui_test(#TestClass, [] { return std::make_unique<TestClass>(); });
