#pragma once

// Naming help for the code that builds and labels the settings pages of the main window form.
// Each page exists twice, once per scope, and the objects of a page carry the scope word, Global
// or System, right after their kind prefix. One builder serves both scopes: inside a member of
// Ui_MainWindow with a parameter `bool system_scope`, SCOPED(checkBox, ExcludeDemos) stands for
// the field checkBoxGlobalExcludeDemos or checkBoxSystemExcludeDemos, together with that field's
// own name as object name, so a field and its object can never be named apart.
//
// Include this only in the form's own source files.

#include <QString>

#include <type_traits>
#include <utility>

// A field of the form and the object name of the object it is to hold.
template <class Object>
struct FormSlot {
  Object*& field;
  QString name;
};

// The object name made of a kind prefix, the scope word and a suffix.
inline QString scoped_name(const char* prefix, const char* suffix, bool system_scope) {
  return QString::fromLatin1(prefix) + QLatin1String(system_scope ? "System" : "Global") + QString::fromLatin1(suffix);
}

// Creates an object from the constructor arguments, gives it the slot's name and stores it in the
// slot's field.
template <class Object, class... Args>
Object* make_named(FormSlot<Object> slot, Args&&... args) {
  auto* object = new Object(std::forward<Args>(args)...);
  object->setObjectName(slot.name);
  slot.field = object;
  return object;
}

// The field of the current scope named prefix + scope word + suffix.
#define FIELD(prefix, suffix) (system_scope ? prefix##System##suffix : prefix##Global##suffix)

// The same field with its object name, for `make_named`.
#define SCOPED(prefix, suffix)                                                              \
  (FormSlot<std::remove_pointer_t<decltype(prefix##Global##suffix)>>{FIELD(prefix, suffix), \
                                                                     scoped_name(#prefix, #suffix, system_scope)})

// A field whose Global and System names differ beyond the scope word, with its object name.
#define EITHER(global_field, system_field)                  \
  (FormSlot<std::remove_pointer_t<decltype(global_field)>>{ \
      system_scope ? system_field : global_field, QString::fromLatin1(system_scope ? #system_field : #global_field)})

// A field that only one scope has, with its object name.
#define ONLY(field) (FormSlot<std::remove_pointer_t<decltype(field)>>{field, QStringLiteral(#field)})
