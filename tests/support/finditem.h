#pragma once

#include <QQuickItem>
#include <QString>

namespace testsupport {

// Searches the visual tree: items that a Repeater, a list or a Loader made
// have no QObject parent there, so QObject::findChild misses them.
inline QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

} // namespace testsupport
