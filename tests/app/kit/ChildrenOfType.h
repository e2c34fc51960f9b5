#pragma once
// The children of a widget of one C++ type, for the kit's types that declare no meta-object of
// their own: QObject::findChildren picks by meta-object, so for them it would take every widget of
// their base's kind (and newer Qt refuses such a type at compile time).
#include <QWidget>
#include <vector>

namespace cobaltine::testing {

template <class T>
std::vector<T*> childrenOfType(const QWidget& parent,
                               Qt::FindChildOptions options = Qt::FindChildrenRecursively) {
    std::vector<T*> found;
    for (QWidget* child : parent.findChildren<QWidget*>(options))
        if (auto* typed = dynamic_cast<T*>(child)) found.push_back(typed);
    return found;
}

template <class T>
T* childOfType(const QWidget& parent) {
    const auto found = childrenOfType<T>(parent);
    return found.empty() ? nullptr : found.front();
}

}  // namespace cobaltine::testing
