#pragma once
// Runs work off the GUI thread and hands its outcome back on the GUI thread.
//
//     m_async.run(this, [path] { return readBigFile(path); },
//                 [this](const Result<QByteArray> &r) { show(r); });
//
// `work` runs on a thread of its own (network calls block for seconds, so a fixed pool would
// make one slow server hold up the rest). It returns a value, nothing, or a Result<T>; a
// hestal::Error it throws becomes the failed Result. Any other exception is reported as an
// ErrorKind::Other error rather than ending the process. `done` then runs on the GUI thread
// with a Result<T>, unless `receiver` was destroyed meanwhile: then the outcome is dropped and
// `done` never runs, so it may use the receiver freely.
//
// The owner keeps one Async as a member: its destructor waits for the work still running, so
// work may refer to the owner's members. waitForAll() does the same earlier.
#include "core/util/Result.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <type_traits>

namespace hestal::ui {

namespace async_detail {
template <typename T> struct Outcome {
    using type = Result<T>;
};
template <typename T> struct Outcome<Result<T>> {
    using type = Result<T>;
};

template <typename Work> auto attempt(Work &work) -> typename Outcome<std::invoke_result_t<Work &>>::type
{
    using R = std::invoke_result_t<Work &>;
    try {
        if constexpr (std::is_void_v<R>) {
            work();
            return {};
        } else {
            return work();
        }
    } catch (const Error &e) {
        return e;
    } catch (const std::exception &e) {
        return Error(ErrorKind::Other, QString::fromUtf8(e.what()));
    }
}
} // namespace async_detail

class Async {
public:
    Async() = default;
    ~Async() { waitForAll(); }
    Async(const Async &) = delete;
    Async &operator=(const Async &) = delete;

    template <typename Work, typename Done> void run(QObject *receiver, Work work, Done done)
    {
        QPointer<QObject> guard(receiver);
        start([guard, work = std::move(work), done = std::move(done)]() mutable {
            auto outcome = async_detail::attempt(work);
            // Posted to the application object, which lives on the GUI thread: the receiver is
            // only looked at there, so its destruction cannot race with this hand-over.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [guard, done = std::move(done), outcome = std::move(outcome)]() mutable {
                    if (guard)
                        done(outcome);
                },
                Qt::QueuedConnection);
        });
    }

    // Blocks until every piece of work started so far has finished (their outcomes are still
    // delivered through the event loop afterwards).
    void waitForAll()
    {
        for (auto &t : m_threads)
            t->wait();
    }

    // Work started and not finished yet.
    [[nodiscard]] int running() const
    {
        int n = 0;
        for (const auto &t : m_threads)
            n += t->isFinished() ? 0 : 1;
        return n;
    }

private:
    void start(std::function<void()> job)
    {
        // Finished threads are dropped as new ones start.
        m_threads.remove_if([](const std::unique_ptr<QThread> &t) { return t->isFinished(); });
        auto thread = std::unique_ptr<QThread>(QThread::create(std::move(job)));
        thread->start();
        m_threads.push_back(std::move(thread));
    }

    std::list<std::unique_ptr<QThread>> m_threads;
};

} // namespace hestal::ui
