/*
 * Builds a read-only dialog for one calendar event. A header row holds the kind's icon, the title,
 * the animal, the formatted date and a close button, and a type row follows. When the event
 * carries metadata, a two-column grid of its keys and values comes last. detailKey and detailValue
 * are static, so their formatting can be used without a dialog. Every label gets an object name,
 * and the detail labels carry their entry index.
 */
#include "ui/calendar/CalendarEventDialog.h"

#include "core/i18n/LanguageState.h"
#include "ui/calendar/CalendarRules.h"
#include "ui/kit/DateFormats.h"
#include "ui/kit/Icons.h"
#include "ui/kit/Label.h"
#include "ui/kit/Tr.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace hestal::ui {

QString CalendarEventDialog::detailKey(const QString &key)
{
    // Capitalises only the first character and keeps the rest as it is, e.g. "predictedFrom"
    // becomes "PredictedFrom"; an empty key is returned unchanged.
    return key.isEmpty() ? key : key.left(1).toUpper() + key.mid(1);
}

QString CalendarEventDialog::detailValue(const QJsonValue &value)
{
    // Each JSON type becomes plain text: booleans and null as words, and numbers with up to 15
    // significant digits, so 2.5 shows as "2.5" and 3 as "3" with no trailing zeros. Strings
    // appear unquoted, and arrays and objects as compact JSON.
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QStringLiteral("null");
    case QJsonValue::Double:
        return QString::number(value.toDouble(), 'g', 15);
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    // Reached only for a type outside the switch, and gives an empty string.
    return {};
}

CalendarEventDialog::CalendarEventDialog(const CalendarEvent &event, const QDate &day, Tr &tr,
                                         QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("calEventDialog"));
    setWindowTitle(event.title);
    auto *layout = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(Icons::pixmap(calendar::kindIcon(event.type), calendar::kindColor(event.type), 28));
    auto *titles = new QVBoxLayout;
    // Creates a named label through makeLabel with an optional style role and sets its text, so
    // each header or row label takes one call.
    const auto label = [this](const char *name, const QString &text, const QString &role = {}) {
        QLabel *l = makeLabel(this, QLatin1String(name), role);
        l->setText(text);
        return l;
    };
    titles->addWidget(label("calEventTitle", event.title, QStringLiteral("heading")));
    titles->addWidget(label("calEventAnimal", event.animalName));
    titles->addWidget(label(
        "calEventDate", DateFormats(tr.language().language(), DateFormats::English::British).shortDate(day),
        QStringLiteral("muted")));
    auto *close = new QPushButton(QStringLiteral("✕"), this);
    close->setObjectName(QStringLiteral("calEventClose"));
    close->setProperty("link", true);
    // The close button accepts, while Escape rejects through QDialog; neither one starts any
    // action.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    header->addWidget(icon, 0, Qt::AlignTop);
    header->addLayout(titles, 1);
    header->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(header);

    auto *typeRow = new QHBoxLayout;
    typeRow->addWidget(label("calEventTypeLabel", tr("cal_type"), QStringLiteral("muted")));
    QLabel *type = label("calEventType", tr(calendar::typeKey(event.type)), QStringLiteral("strong"));
    // The raw type, not its translation, goes into the kind property.
    type->setProperty("kind", event.type);
    typeRow->addWidget(type, 1);
    layout->addLayout(typeRow);

    // Without meta entries the details section is not created at all.
    if (!event.meta.isEmpty()) {
        auto *details = new QWidget(this);
        details->setObjectName(QStringLiteral("calEventDetails"));
        auto *grid = new QGridLayout(details);
        grid->setContentsMargins(0, 8, 0, 0);
        QLabel *heading =
            makeLabel(details, QStringLiteral("calEventDetailsHeading"), QStringLiteral("strong"));
        heading->setText(tr("cal_details"));
        // The heading spans both columns in row 0; entry i takes row i+1, with its key on the left
        // and its value on the right.
        grid->addWidget(heading, 0, 0, 1, 2);
        for (int i = 0; i < event.meta.size(); ++i) {
            QLabel *k = makeLabel(details, QStringLiteral("calDetailKey_%1").arg(i), QStringLiteral("muted"));
            k->setText(detailKey(event.meta.at(i).first));
            QLabel *v = makeLabel(details, QStringLiteral("calDetailValue_%1").arg(i));
            v->setText(detailValue(event.meta.at(i).second));
            // Values can be selected with the mouse.
            v->setTextInteractionFlags(Qt::TextSelectableByMouse);
            grid->addWidget(k, i + 1, 0);
            grid->addWidget(v, i + 1, 1);
        }
        layout->addWidget(details);
    }
    // The stretch keeps the rows at the top when the dialog is taller than its content.
    layout->addStretch(1);
}

} // namespace hestal::ui
