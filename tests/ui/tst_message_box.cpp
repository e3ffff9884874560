// Messages the user acknowledges: the modal box with its one button, and the hook that records
// it in tests.
#include "ui/kit/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

using namespace hestal;
using ui::Message;
using ui::MessageHook;

namespace {
// Builds a Critical message with every text field set. Each call returns the same texts, so the
// tests compare what was shown against a fresh sample().
Message sample(Qt::LayoutDirection direction = Qt::LeftToRight)
{
    Message m;
    m.severity = Message::Severity::Critical;
    m.title = QStringLiteral("Hestal Desktop ne peut pas démarrer");
    m.text = QStringLiteral("La base de données est endommagée.");
    m.detail = QStringLiteral("Détail : /data/hestal.db is damaged");
    m.buttonText = QStringLiteral("Fermer");
    m.direction = direction;
    return m;
}
} // namespace

class TestMessageBox : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Hooks nest. While inner lives, only it records. Outer, built first, records nothing until
    // inner is destroyed.
    void newestHookRecords()
    {
        MessageHook outer;
        {
            MessageHook inner;
            ui::showMessage(nullptr, sample());
            QCOMPARE(inner.shown().size(), 1);
            QCOMPARE(inner.shown().constFirst().text, sample().text);
        }
        QVERIFY(outer.shown().isEmpty());
        ui::showMessage(nullptr, sample());
        QCOMPARE(outer.shown().size(), 1);
    }

    void boxWithoutHook_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<bool>("escape"); // close with Escape rather than the button
        QTest::newRow("button") << Qt::LeftToRight << false;
        QTest::newRow("escape, right to left") << Qt::RightToLeft << true;
    }
    void boxWithoutHook()
    {
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(bool, escape);
        // No hook may be installed here. Otherwise showMessage would be recorded instead of
        // opening a real box, and the queued lambda would find no modal widget.
        QVERIFY(!MessageHook::current());
        // Read from inside the box's modal loop, which is always closed there: a wrong box fails
        // the test, never hangs it.
        struct Seen {
            bool found = false;
            QString name, title, text, detail, button;
            QMessageBox::Icon icon = QMessageBox::NoIcon;
            Qt::LayoutDirection direction = Qt::LeftToRight;
        } seen;
        // Queued before showMessage blocks, so the lambda runs once the box's own modal loop
        // starts processing events.
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                // Without an active modal QMessageBox, seen.found stays false and the check after
                // showMessage fails.
                if (!box)
                    return;
                seen.name = box->objectName();
                seen.title = box->windowTitle();
                seen.text = box->text();
                seen.detail = box->informativeText();
                seen.icon = box->icon();
                seen.direction = box->layoutDirection();
                auto *button = box->findChild<QPushButton *>(QLatin1String(ui::kMessageButtonName));
                seen.button = button ? button->text() : QString();
                seen.found = button != nullptr;
                // The box is closed by Escape, by a click on the named button, or by reject as a
                // last resort. Each path ends the modal loop so showMessage returns.
                if (escape)
                    QTest::keyClick(box, Qt::Key_Escape);
                else if (button)
                    QTest::mouseClick(button, Qt::LeftButton);
                else
                    box->reject();
            },
            Qt::QueuedConnection);
        ui::showMessage(nullptr, sample(direction));
        QVERIFY2(seen.found, "no message box with its button was open");
        QCOMPARE(seen.name, QString::fromLatin1(ui::kMessageBoxName));
        QCOMPARE(seen.title, sample().title);
        QCOMPARE(seen.text, sample().text);
        QCOMPARE(seen.detail, sample().detail);
        QCOMPARE(seen.button, sample().buttonText);
        QCOMPARE(seen.icon, QMessageBox::Critical);
        // The requested direction reaches the box; the second data row checks right to left.
        QCOMPARE(seen.direction, direction);
        // Once showMessage has returned, the box is gone and no modal widget remains.
        QVERIFY(!QApplication::activeModalWidget());
    }
};

QTEST_MAIN(TestMessageBox)
#include "tst_message_box.moc"
