#pragma once
// Controls are found by their layout name, as the layouts name them.
#include <QObject>
#include <QString>

namespace vlui {

// The child named `name`; a missing control is a broken layout, so it
// aborts loudly instead of failing later on a null pointer.
template <class T>
T* Find(const QObject* root, const char* name) {
  T* child = root->findChild<T*>(QString::fromLatin1(name));
  if (!child) qFatal("layout has no control named %s", name);
  return child;
}

}  // namespace vlui
