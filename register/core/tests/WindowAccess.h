#pragma once
// Window tests reach a window's actions and status panels by their object
// names, as a user finds them on its bars; the windows keep them private.
// Header only: for the tests that link Qt Widgets.
#include <QAction>
#include <QLabel>
#include <QObject>
#include <stdexcept>

namespace oxr::test {

template <class T>
T* Named(const QObject& window, const char* name) {
    T* child = window.findChild<T*>(QString::fromLatin1(name));
    if (!child) throw std::logic_error(std::string("no child named ") + name);
    return child;
}

// "actDataAdd", "actTransSave", ..., or a window's own command ("actOpenClose").
inline QAction* Action(const QObject& window, const char* name) {
    return Named<QAction>(window, name);
}

// "statFunction", "statHelp", "statDate", ...
inline QLabel* Panel(const QObject& window, const char* name) {
    return Named<QLabel>(window, name);
}

}  // namespace oxr::test
