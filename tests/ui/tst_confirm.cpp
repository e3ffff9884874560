// Confirmations: the modal box a user answers, and the hook that answers it in tests.
#include "UiFixture.h"
#include "ui/kit/Confirm.h"

#include <QMessageBox>
#include <QPushButton>

using namespace hestal;
using namespace hestal::test;
using ui::ConfirmHook;

// Each private slot runs as one test case; a slot ending in _data fills the table of rows that the
// slot of the same name then runs once per row.
class TestConfirm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hookAnswersInOrder_data();
    void hookAnswersInOrder();
    void hookWithoutAnswerRefuses();
    void newestHookAnswers();
    void boxWithoutHook_data();
    void boxWithoutHook();
};

namespace {
// Every test asks with these same four strings, so the hook's recorded question and the real box's
// title, text and button labels can all be compared against them; the result is the hook's or the
// user's answer.
bool ask(QWidget *parent = nullptr)
{
    return ui::confirm(parent, QStringLiteral("Vider la file"), QStringLiteral("Supprimer 3 changements ?"),
                       QStringLiteral("Vider"), QStringLiteral("Annuler"));
}

// No confirmation box is on screen.
bool noBox()
{
    // Looks through the top-level widgets for a visible one with the confirmation box's object
    // name, so a box left open after a call fails the test.
    const auto tops = QApplication::topLevelWidgets();
    return std::none_of(tops.begin(), tops.end(), [](QWidget *w) {
        return w->isVisible() && w->objectName() == QLatin1String(ui::kConfirmBoxName);
    });
}
} // namespace

void TestConfirm::hookAnswersInOrder_data()
{
    // Each row queues these answers into the hook and then asks once per answer.
    QTest::addColumn<QList<bool>>("answers");
    QTest::newRow("accept") << QList<bool>{true};
    QTest::newRow("refuse") << QList<bool>{false};
    // Shows the hook gives its answers first in, first out: three asks return false, then true,
    // then true.
    QTest::newRow("several, in order") << QList<bool>{false, true, true};
}

void TestConfirm::hookAnswersInOrder()
{
    QFETCH(QList<bool>, answers);
    ConfirmHook hook;
    // All answers are queued before the first ask, so each call to ask takes the oldest one still
    // unused.
    for (bool a : answers)
        hook.answerNext(a);
    QList<bool> got;
    for (qsizetype i = 0; i < answers.size(); ++i)
        got << ask();
    QCOMPARE(got, answers);
    QVERIFY(noBox());
    // Every queued answer was used, one per ask.
    QCOMPARE(hook.unusedAnswers(), 0);
    // The hook records one question per ask, whether or not it had an answer ready.
    QCOMPARE(hook.asked().size(), answers.size());
    // All asks use the same strings, so checking the first recorded question covers them all.
    const ConfirmHook::Question &q = hook.asked().constFirst();
    QCOMPARE(q.title, QStringLiteral("Vider la file"));
    QCOMPARE(q.text, QStringLiteral("Supprimer 3 changements ?"));
    QCOMPARE(q.okText, QStringLiteral("Vider"));
    QCOMPARE(q.cancelText, QStringLiteral("Annuler"));
}

void TestConfirm::hookWithoutAnswerRefuses()
{
    ConfirmHook hook;
    // A hook with nothing queued logs this warning; declaring it expected keeps the warning from
    // failing the test, and Qt Test fails the case if the warning is not emitted.
    QTest::ignoreMessage(QtWarningMsg,
                         "Unexpected confirmation refused: Vider la file / Supprimer 3 changements ?");
    // With no answer queued the hook refuses, so ask returns false, and the test then finds no box
    // open.
    QVERIFY(!ask());
    QVERIFY(noBox());
    QCOMPARE(hook.asked().size(), 1);
}

void TestConfirm::newestHookAnswers()
{
    ConfirmHook outer;
    outer.answerNext(false);
    {
        // The inner hook, made later, takes the ask, while outer's queued false stays unused.
        ConfirmHook inner;
        inner.answerNext(true);
        QVERIFY(ask());
        QCOMPARE(outer.unusedAnswers(), 1);
    }
    // The inner hook gone, the outer one answers again.
    QVERIFY(!ask());
    // Outer recorded only the second question, because the first one went to the inner hook.
    QCOMPARE(outer.asked().size(), 1);
    // Once the inner hook is destroyed, current() points back to the outer one, so hooks nest in
    // the order they are made.
    QVERIFY(ConfirmHook::current() == &outer);
}

void TestConfirm::boxWithoutHook_data()
{
    QTest::addColumn<QString>("press"); // a button's object name, or "escape"
    QTest::addColumn<bool>("accepted");
    // A real button's object name, so the lambda below finds it with findChild; Esc rejects the
    // box, which counts as a refusal, like Cancel.
    QTest::newRow("ok") << QString::fromLatin1(ui::kConfirmOkName) << true;
    QTest::newRow("cancel") << QString::fromLatin1(ui::kConfirmCancelName) << false;
    QTest::newRow("escape") << "escape" << false;
}

void TestConfirm::boxWithoutHook()
{
    QFETCH(QString, press);
    QFETCH(bool, accepted);
    // With no hook installed, ask opens the real modal box.
    QVERIFY(!ConfirmHook::current());
    UiFixture f;
    auto w = f.window(QStringLiteral("/dashboard"));
    // What the box looked like, read from inside its modal loop; the box is always closed there,
    // so a wrong box can only fail the test, never hang it.
    struct Seen {
        // ran proves the queued lambda executed at all; found says the button to press, or Esc,
        // was actually used.
        bool ran = false, modal = false, found = false;
        QString title, text, ok, cancel;
        QWidget *parent = nullptr;
    } seen;
    // A queued call only runs once an event loop spins, and the first one after this point is the
    // modal loop that ask opens below, so the lambda sees the box while it is open.
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            seen.ran = true;
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // With no modal box, seen.modal stays false and the check after ask fails.
            if (!box)
                return;
            seen.modal = box->isModal() && box->objectName() == QLatin1String(ui::kConfirmBoxName);
            seen.title = box->windowTitle();
            seen.text = box->text();
            seen.parent = box->parentWidget();
            auto *ok = box->findChild<QPushButton *>(QLatin1String(ui::kConfirmOkName));
            auto *cancel = box->findChild<QPushButton *>(QLatin1String(ui::kConfirmCancelName));
            seen.ok = ok ? ok->text() : QString();
            seen.cancel = cancel ? cancel->text() : QString();
            if (press == QLatin1String("escape")) {
                seen.found = true;
                QTest::keyClick(box, Qt::Key_Escape);
            } else if (auto *button = box->findChild<QPushButton *>(press)) {
                seen.found = true;
                QTest::mouseClick(button, Qt::LeftButton);
            } else {
                // The button was not found: rejecting still closes the box so ask returns, and
                // seen.found stays false, failing the test.
                box->reject();
            }
        },
        Qt::QueuedConnection);
    // Blocks in the box's modal loop until the lambda presses a button, presses Esc or rejects the
    // box.
    const bool answer = ask(w.get());
    QVERIFY(seen.ran);
    QVERIFY2(seen.modal, "no modal confirmation box was open");
    QVERIFY(seen.found);
    QCOMPARE(seen.title, QStringLiteral("Vider la file"));
    QCOMPARE(seen.text, QStringLiteral("Supprimer 3 changements ?"));
    QCOMPARE(seen.ok, QStringLiteral("Vider"));
    QCOMPARE(seen.cancel, QStringLiteral("Annuler"));
    // The box must be parented to the window passed to ask.
    QCOMPARE(seen.parent, w.get());
    QCOMPARE(answer, accepted);
    QVERIFY(noBox());
}

// Creates the application object that the widgets need, then runs every test slot.
QTEST_MAIN(TestConfirm)
#include "tst_confirm.moc"
