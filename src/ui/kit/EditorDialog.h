#pragma once
#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace hestal::ui {

// What a submit came to: accepted (the dialog closes), or refused. A refusal with a text shows it
// in the red banner at the top; a refusal without text leaves the banner hidden (the handler has
// put its errors under the fields).
struct SubmitOutcome {
    bool accepted = false;
    QString error;
    static SubmitOutcome success() { return {true, {}}; }
    static SubmitOutcome failure(const QString &error = {}) { return {false, error}; }
};

// The editor dialog of the record screens: a title, rows added by the caller (a label, a red
// asterisk when required, the field, an error text under it), a red banner for a save error and
// Cancel / Submit. Submitting clears the errors and calls the caller's handler; while the handler
// has not answered, Submit shows the busy label and is disabled, so a second Enter or click does
// not save twice. Enter submits, Escape and Cancel close without saving. A field's error goes away
// as soon as the field is edited.
//
// Object names: the dialog "editorDialog" (the caller may rename it), "editorTitle",
// "editorSaveError" (the banner), "editorSubmit", "editorCancel"; for a row added as `name`:
// the field itself is named `name` when it has no name yet, and "<name>Label",
// "<name>Required" (the asterisk) and "<name>Error" name its label, mark and error text.
class EditorDialog : public QDialog {
    Q_OBJECT
public:
    using SubmitDone = std::function<void(const SubmitOutcome &)>;

    explicit EditorDialog(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    // Adds a row at the end of the form. The dialog takes the field.
    void addField(const QString &name, const QString &label, QWidget *field, bool required = false);
    void setFieldLabel(const QString &name, const QString &label);
    // A heading between rows ("Localisation"), or any other widget (a notice, a map).
    QLabel *addSection(const QString &title);
    void addWidget(QWidget *widget);
    [[nodiscard]] QWidget *field(const QString &name) const;

    // Shows `text` under the field; an empty text hides it.
    void setFieldError(const QString &name, const QString &text);
    [[nodiscard]] QString fieldError(const QString &name) const;
    // Shows `text` in the banner; an empty text hides it.
    void showSaveError(const QString &text);
    [[nodiscard]] QString saveError() const;

    // Texts of the buttons; `busy` replaces `submit` while a submit is pending. Screens keep them
    // in the current language with tr.bind(dialog, …) ("btn_save", "btn_saving", "btn_cancel").
    void setButtonTexts(const QString &submit, const QString &busy, const QString &cancel);
    // The handler answers at once…
    void onSubmit(std::function<SubmitOutcome()> handler);
    // …or later, through `done` (a save that waits for something). An answer that comes after the
    // dialog was closed is dropped.
    void onSubmitAsync(std::function<void(SubmitDone done)> handler);

    [[nodiscard]] bool isBusy() const { return m_busy; }
    QPushButton *submitButton() const { return m_submit; }
    QPushButton *cancelButton() const { return m_cancel; }

    // Shows the dialog modally and returns Accepted or Rejected. While an EditorHook is alive the
    // hook's script plays the user instead.
    int run();

public Q_SLOTS:
    void submit();
    void reject() override;

private Q_SLOTS:
    void fieldEdited();

private:
    struct Row {
        QWidget *field = nullptr;
        QLabel *label = nullptr;
        QLabel *error = nullptr;
    };
    void finish(int attempt, const SubmitOutcome &outcome);
    void setBusy(bool busy);

    QLabel *m_title = nullptr;
    QLabel *m_banner = nullptr;
    QVBoxLayout *m_form = nullptr;
    QPushButton *m_submit = nullptr;
    QPushButton *m_cancel = nullptr;
    QHash<QString, Row> m_rows;
    QHash<QObject *, QString> m_fieldNames;
    std::function<void(SubmitDone)> m_handler;
    QString m_submitText, m_busyText;
    bool m_busy = false;
    int m_attempt = 0;
};

// Plays the user of editor dialogs opened with run(), so a test drives a screen's editor without
// a modal loop. Scripts are used in the order given; each gets the dialog, shown, and fills it in
// and submits or cancels it. A dialog the script leaves open is cancelled; a dialog with no script
// left is cancelled and logged as a warning. Hooks nest: the newest one answers.
class EditorHook {
public:
    using Script = std::function<void(EditorDialog &)>;

    EditorHook();
    ~EditorHook();
    EditorHook(const EditorHook &) = delete;
    EditorHook &operator=(const EditorHook &) = delete;

    void answerNext(Script script);
    // Titles of the dialogs run while this hook was installed, oldest first.
    const QStringList &shown() const { return m_shown; }

    static EditorHook *current();
    int play(EditorDialog &dialog);

private:
    QList<Script> m_scripts;
    QStringList m_shown;
    EditorHook *m_previous;
};

} // namespace hestal::ui
