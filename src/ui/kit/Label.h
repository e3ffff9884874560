#pragma once
// A label that tests and the stylesheet can find: an objectName and an optional style role
// ("heading", "muted", "tag", "error", …, see the theme).
#include <QString>

class QLabel;
class QWidget;

namespace hestal::ui {

[[nodiscard]] QLabel *makeLabel(QWidget *parent, const QString &name, const QString &role = {});

} // namespace hestal::ui
