#pragma once
#include <QObject>

class QLabel;

namespace hestal::ui {

// Qt lines a label's text up by the direction of the text itself, not of the window: in Arabic a
// name in Latin letters, a phone number or a figure would sit at the left of its cell, a column
// away from its Arabic caption. Installed once on the application, this filter gives every label
// the absolute side of its own layout direction (leading stays leading, trailing stays trailing,
// centred and justified texts are left alone), again at each direction change.
class LabelDirection : public QObject {
    Q_OBJECT
public:
    // Installs the filter on the application; further calls do nothing.
    static void install();
    // Applies the label's side now (labels are also handled when polished).
    static void align(QLabel *label);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};

} // namespace hestal::ui
