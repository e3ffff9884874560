/*
 * An application-wide event filter that turns each label's logical horizontal alignment into an
 * absolute left or right. It does so when the label is polished and when its layout direction
 * changes. The logical alignment and the absolute one applied are stored as dynamic properties on
 * the label. A later pass uses them to tell its own earlier change apart from one the label's
 * owner made since.
 */
#include "ui/kit/LabelDirection.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>

namespace hestal::ui {

namespace {
// The alignment the label's author asked for, and the absolute one last applied in its place.
constexpr const char *kLogical = "hestalLogicalAlignment";
constexpr const char *kApplied = "hestalAppliedAlignment";
} // namespace

void LabelDirection::install()
{
    // The static pointer makes install run only once, and nothing happens before an application
    // exists. The filter is parented to the application.
    static LabelDirection *filter = nullptr;
    if (filter || !qApp)
        return;
    filter = new LabelDirection(qApp);
    qApp->installEventFilter(filter);
}

void LabelDirection::align(QLabel *label)
{
    const Qt::Alignment current = label->alignment();
    const QVariant applied = label->property(kApplied);
    // An alignment set since our last pass is the author's new choice.
    const Qt::Alignment logical = applied.isValid() && Qt::Alignment(applied.toInt()) == current
                                      ? Qt::Alignment(label->property(kLogical).toInt())
                                      : current;
    const Qt::Alignment horizontal = logical & Qt::AlignHorizontal_Mask;
    // Alignments already absolute, centred or justified are left as they are.
    if (logical.testFlag(Qt::AlignAbsolute) || (horizontal & (Qt::AlignHCenter | Qt::AlignJustify)))
        return;
    // Qt::AlignLeading equals AlignLeft and AlignTrailing equals AlignRight. So no AlignRight bit,
    // including no horizontal flag at all, means leading.
    const bool leading = !(horizontal & Qt::AlignRight);
    const bool rightToLeft = label->layoutDirection() == Qt::RightToLeft;
    // A leading label in right-to-left gets AlignRight and a trailing one gets AlignLeft. In
    // left-to-right, leading gets left and trailing gets right. Vertical bits are kept.
    const Qt::Alignment side = leading != rightToLeft ? Qt::AlignLeft : Qt::AlignRight;
    const Qt::Alignment absolute = (logical & ~Qt::AlignHorizontal_Mask) | side | Qt::AlignAbsolute;
    label->setProperty(kLogical, int(logical));
    label->setProperty(kApplied, int(absolute));
    // setAlignment is skipped when nothing would change.
    if (absolute != current)
        label->setAlignment(absolute);
}

bool LabelDirection::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Polish || type == QEvent::LayoutDirectionChange)
        if (auto *label = qobject_cast<QLabel *>(watched))
            align(label);
    // The event is never consumed, so the label still handles it.
    return QObject::eventFilter(watched, event);
}

} // namespace hestal::ui
