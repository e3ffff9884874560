/*
 * Builds a form dialog whose rows are kept by name in m_rows and whose submit goes through one
 * stored handler. onSubmit wraps a synchronous handler into the shape onSubmitAsync takes, so
 * submit always calls m_handler with a done callback carrying an attempt number and a QPointer.
 * finish accepts or shows the banner only for the latest attempt while still busy; reject bumps
 * the counter so late answers are dropped. run either executes the dialog or hands it to the
 * newest EditorHook, whose scripts play the user in order.
 */
#include "ui/kit/EditorDialog.h"

#include "ui/kit/Theme.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaProperty>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace hestal::ui {

namespace {
// The newest live EditorHook, or null; hooks chain back through m_previous.
EditorHook *g_editorHook = nullptr;
}

EditorDialog::EditorDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("editorDialog"));
    setProperty("editor", true);
    setMinimumWidth(420);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 20);
    root->setSpacing(12);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("editorTitle"));
    m_title->setProperty("role", QStringLiteral("heading"));
    root->addWidget(m_title);

    m_banner = new QLabel(this);
    m_banner->setObjectName(QStringLiteral("editorSaveError"));
    m_banner->setProperty("role", QStringLiteral("saveError"));
    m_banner->setWordWrap(true);
    m_banner->hide();
    root->addWidget(m_banner);

    m_form = new QVBoxLayout;
    m_form->setSpacing(4);
    root->addLayout(m_form);
    root->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("editorCancel"));
    // Cancel does not become the default when focused, so Enter keeps submitting.
    m_cancel->setAutoDefault(false);
    m_submit = new QPushButton(this);
    m_submit->setObjectName(QStringLiteral("editorSubmit"));
    m_submit->setProperty("primary", true);
    m_submit->setDefault(true); // Enter submits
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_submit);
    root->addLayout(buttons);

    // French defaults until the caller sets texts; going through setButtonTexts fills m_submitText
    // and m_busyText too.
    setButtonTexts(QStringLiteral("Enregistrer"), QStringLiteral("Enregistrement…"),
                   QStringLiteral("Annuler"));
    connect(m_cancel, &QPushButton::clicked, this, &EditorDialog::reject);
    connect(m_submit, &QPushButton::clicked, this, &EditorDialog::submit);
}

void EditorDialog::setTitle(const QString &title)
{
    setWindowTitle(title);
    m_title->setText(title);
}

void EditorDialog::addField(const QString &name, const QString &label, QWidget *field, bool required)
{
    Row row;
    row.field = field;
    // A field that already has a name keeps it; the label, mark and error names still derive from
    // `name`.
    if (field->objectName().isEmpty())
        field->setObjectName(name);

    auto *head = new QHBoxLayout;
    head->setSpacing(4);
    row.label = new QLabel(label, this);
    row.label->setObjectName(name + QStringLiteral("Label"));
    row.label->setProperty("role", QStringLiteral("fieldLabel"));
    // The buddy lets the label's shortcut move focus to the field.
    row.label->setBuddy(field);
    head->addWidget(row.label);
    if (required) {
        auto *mark = new QLabel(QStringLiteral("*"), this);
        mark->setObjectName(name + QStringLiteral("Required"));
        mark->setProperty("role", QStringLiteral("required"));
        head->addWidget(mark);
    }
    head->addStretch(1);
    // 8 pixels between rows, none before the first.
    m_form->addSpacing(m_rows.isEmpty() ? 0 : 8);
    m_form->addLayout(head);
    m_form->addWidget(field);

    row.error = new QLabel(this);
    row.error->setObjectName(name + QStringLiteral("Error"));
    row.error->setProperty("role", QStringLiteral("error"));
    row.error->setWordWrap(true);
    row.error->hide();
    m_form->addWidget(row.error);
    // A second row with the same name replaces the earlier entry in m_rows, while the earlier
    // widgets stay in the form.
    m_rows.insert(name, row);

    // Whatever the field's kind, its user property (text, value, current choice) says when the
    // user edited it; that edit takes the error away.
    m_fieldNames.insert(field, name);
    const QMetaProperty user = field->metaObject()->userProperty();
    // The slot is looked up by signature because the notify signal is only known by index at run
    // time; a field without a user property that has a notify signal never clears its own error.
    const int slot = metaObject()->indexOfSlot("fieldEdited()");
    if (user.isValid() && user.hasNotifySignal())
        QMetaObject::connect(field, user.notifySignalIndex(), this, slot);
}

void EditorDialog::setFieldLabel(const QString &name, const QString &label)
{
    if (const auto it = m_rows.constFind(name); it != m_rows.cend())
        it->label->setText(label);
}

QLabel *EditorDialog::addSection(const QString &title)
{
    auto *heading = new QLabel(title, this);
    heading->setProperty("role", QStringLiteral("formSection"));
    m_form->addSpacing(12);
    m_form->addWidget(heading);
    return heading;
}

void EditorDialog::addWidget(QWidget *widget)
{
    m_form->addWidget(widget);
}

QWidget *EditorDialog::field(const QString &name) const
{
    // An unknown name gives a default Row, so null.
    return m_rows.value(name).field;
}

void EditorDialog::setFieldError(const QString &name, const QString &text)
{
    const auto it = m_rows.constFind(name);
    if (it == m_rows.cend()) {
        qWarning().noquote() << "No field" << name << "in editor" << windowTitle();
        return;
    }
    it->error->setText(text);
    it->error->setVisible(!text.isEmpty());
    // The field carries an "invalid" property while it has an error, and is repolished so the
    // style reads it.
    it->field->setProperty("invalid", !text.isEmpty());
    Theme::repolish(it->field);
}

QString EditorDialog::fieldError(const QString &name) const
{
    const auto it = m_rows.constFind(name);
    return it == m_rows.cend() ? QString() : it->error->text();
}

void EditorDialog::showSaveError(const QString &text)
{
    m_banner->setText(text);
    m_banner->setVisible(!text.isEmpty());
}

QString EditorDialog::saveError() const
{
    return m_banner->text();
}

void EditorDialog::setButtonTexts(const QString &submit, const QString &busy, const QString &cancel)
{
    m_submitText = submit;
    m_busyText = busy;
    m_cancel->setText(cancel);
    // Texts may change during a submit; the label shown follows m_busy.
    m_submit->setText(m_busy ? m_busyText : m_submitText);
}

void EditorDialog::onSubmit(std::function<SubmitOutcome()> handler)
{
    // The synchronous handler answers through done at once, so submit has a single path.
    m_handler = [handler = std::move(handler)](const SubmitDone &done) { done(handler()); };
}

void EditorDialog::onSubmitAsync(std::function<void(SubmitDone)> handler)
{
    m_handler = std::move(handler);
}

void EditorDialog::submit()
{
    // A pending submit blocks a second one.
    if (m_busy)
        return;
    showSaveError({});
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        setFieldError(it.key(), {});
    // With no handler the dialog simply accepts once the errors are cleared.
    if (!m_handler) {
        accept();
        return;
    }
    setBusy(true);
    // Each submit gets a new number; finish compares it with m_attempt.
    const int attempt = ++m_attempt;
    // The QPointer turns an answer that arrives after the dialog was deleted into nothing.
    QPointer<EditorDialog> self(this);
    m_handler([self, attempt](const SubmitOutcome &outcome) {
        if (self)
            self->finish(attempt, outcome);
    });
}

void EditorDialog::finish(int attempt, const SubmitOutcome &outcome)
{
    // An answer to a submit the user has since walked away from (closed the dialog) is stale.
    if (attempt != m_attempt || !m_busy)
        return;
    setBusy(false);
    if (outcome.accepted)
        accept();
    else
        showSaveError(outcome.error);
}

void EditorDialog::reject()
{
    // Bumping the attempt makes any pending answer stale; clearing m_busy makes finish's busy
    // check refuse it as well.
    ++m_attempt;
    setBusy(false);
    QDialog::reject();
}

void EditorDialog::setBusy(bool busy)
{
    m_busy = busy;
    m_submit->setEnabled(!busy);
    m_submit->setText(busy ? m_busyText : m_submitText);
}

void EditorDialog::fieldEdited()
{
    // sender() is the field whose user property changed; the map gives its row name.
    const QString name = m_fieldNames.value(sender());
    // Only an error that is shown gets cleared, so each keystroke does not restyle the field.
    if (!name.isEmpty() && !fieldError(name).isEmpty())
        setFieldError(name, {});
}

int EditorDialog::run()
{
    if (EditorHook *hook = EditorHook::current())
        return hook->play(*this);
    return exec();
}

EditorHook::EditorHook() : m_previous(g_editorHook)
{
    g_editorHook = this;
}

EditorHook::~EditorHook()
{
    g_editorHook = m_previous;
}

void EditorHook::answerNext(Script script)
{
    m_scripts.append(std::move(script));
}

EditorHook *EditorHook::current()
{
    return g_editorHook;
}

int EditorHook::play(EditorDialog &dialog)
{
    m_shown.append(dialog.windowTitle());
    // Shown without a modal loop so the script can work the widgets directly.
    dialog.show();
    if (m_scripts.isEmpty())
        qWarning().noquote() << "Unexpected editor cancelled:" << dialog.windowTitle();
    else
        m_scripts.takeFirst()(dialog);
    // A script that neither submitted nor cancelled, or whose async submit is still pending,
    // leaves the dialog open; rejecting it here also makes that pending answer stale.
    if (dialog.isVisible())
        dialog.reject();
    // Accepted only when the script's submit reached accept().
    return dialog.result();
}

} // namespace hestal::ui
