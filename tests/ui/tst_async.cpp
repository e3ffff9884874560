// The off-thread helper: work runs off the GUI thread, its outcome comes back on it, an error
// travels with its kind, and a receiver destroyed meanwhile is never called.
#include "ui/kit/Async.h"

#include <QSemaphore>
#include <QTest>
#include <atomic>
#include <thread>

using namespace hestal;
using namespace hestal::ui;

class TestAsync : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void resultOnGuiThread();
    void errorsArePassed_data();
    void errorsArePassed();
    void destroyedReceiverIsNotCalled();
    void ownerWaitsForItsWork();
};

// The work runs on another thread, while the done callback runs on the GUI thread. QTRY_VERIFY
// spins the event loop until the callback has been delivered.
void TestAsync::resultOnGuiThread()
{
    Async async;
    QObject receiver;
    QThread *workThread = nullptr;
    QThread *doneThread = nullptr;
    std::optional<Result<int>> got;
    async.run(
        &receiver,
        [&workThread] {
            workThread = QThread::currentThread();
            return 42;
        },
        [&](const Result<int> &r) {
            doneThread = QThread::currentThread();
            got = r;
        });
    QTRY_VERIFY(got.has_value());
    QVERIFY(got->ok());
    QCOMPARE(got->value(), 42);
    QCOMPARE(doneThread, qApp->thread());
    QVERIFY(workThread != nullptr);
    QVERIFY(workThread != qApp->thread());
}

void TestAsync::errorsArePassed_data()
{
    QTest::addColumn<int>("how");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // Three ways to fail. Throwing an Error keeps its kind, message and HTTP status. Returning an
    // Error keeps its kind and message, with no status. Any other exception arrives as kind Other,
    // carrying its what() text.
    QTest::newRow("hestal::Error thrown")
        << 0 << int(ErrorKind::Rejected) << 409 << QStringLiteral("conflict");
    QTest::newRow("failed Result returned") << 1 << int(ErrorKind::Timeout) << -1 << QStringLiteral("slow");
    QTest::newRow("other exception") << 2 << int(ErrorKind::Other) << -1 << QStringLiteral("bad alloc-ish");
}

void TestAsync::errorsArePassed()
{
    QFETCH(int, how);
    QFETCH(int, kind);
    QFETCH(int, status);
    QFETCH(QString, message);
    Async async;
    QObject receiver;
    std::optional<Result<void>> got;
    async.run(
        &receiver,
        [how, kind, status, message]() -> Result<void> {
            if (how == 0)
                throw Error(ErrorKind(kind), message, status);
            if (how == 1)
                return Error(ErrorKind(kind), message);
            throw std::runtime_error(message.toStdString());
        },
        [&](const Result<void> &r) { got = r; });
    QTRY_VERIFY(got.has_value());
    QVERIFY(!got->ok());
    QCOMPARE(int(got->error().kind()), kind);
    // A missing HTTP status reads as -1, which is what the rows without one expect.
    QCOMPARE(got->error().httpStatus().value_or(-1), status);
    QCOMPARE(got->error().message(), message);
}

void TestAsync::destroyedReceiverIsNotCalled()
{
    Async async;
    QSemaphore go;
    int calls = 0;
    auto receiver = std::make_unique<QObject>();
    // Both pieces of work block on the same semaphore, so neither can finish before the first
    // receiver is destroyed.
    async.run(
        receiver.get(), [&go] { go.acquire(); }, [&calls](const Result<void> &) { ++calls; });
    // Another receiver still alive shows when the outcomes have been delivered.
    QObject witness;
    bool witnessed = false;
    async.run(
        &witness, [&go] { go.acquire(); }, [&witnessed](const Result<void> &) { witnessed = true; });
    receiver.reset();
    // Releasing two permits lets both pieces of work end, and waitForAll waits for them. The
    // witness then shows that the outcomes have been delivered through the event loop.
    go.release(2);
    async.waitForAll();
    QTRY_VERIFY(witnessed);
    // One more pass of the event loop, so that any late delivery to the destroyed receiver would
    // already have run before calls is checked.
    QCoreApplication::processEvents();
    QCOMPARE(calls, 0);
}

void TestAsync::ownerWaitsForItsWork()
{
    std::atomic<bool> finished = false;
    QSemaphore started, go;
    QObject receiver;
    std::thread releaser;
    int runningThen = 0;
    {
        // Async lives only in this block. The receiver, the semaphores and the thread are declared
        // outside it, so they outlive it.
        Async async;
        async.run(
            &receiver,
            [&] {
                started.release();
                go.acquire();
                finished = true;
            },
            [](const Result<void> &) {});
        // Waiting on started ensures the work is already running when running() is read, so it
        // counts 1.
        started.acquire();
        runningThen = async.running();
        // Let the work end a little after the owner has started to go away.
        releaser = std::thread([&go] {
            QThread::msleep(20);
            go.release();
        });
    }
    // The destructor returned only once the work was done.
    QVERIFY(finished.load());
    QCOMPARE(runningThen, 1);
    // A std::thread must be joined before it is destroyed.
    releaser.join();
}

QTEST_MAIN(TestAsync)
#include "tst_async.moc"
