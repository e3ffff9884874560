#include "ui/kit/Label.h"

#include <QLabel>

namespace hestal::ui {

// Makes a QLabel under the parent and sets its object name and role only when each is non-empty.
QLabel *makeLabel(QWidget *parent, const QString &name, const QString &role)
{
    auto *l = new QLabel(parent);
    if (!name.isEmpty())
        l->setObjectName(name);
    if (!role.isEmpty())
        l->setProperty("role", role);
    return l;
}

} // namespace hestal::ui
