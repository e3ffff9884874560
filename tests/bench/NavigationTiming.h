#pragma once
// Times a navigation the way the breeder sees it: from the click that opens a screen to the
// first frame that paints any part of it, and to the first frame that paints it with its data.
// The screen is found by its object name once it exists; `loaded` says when its data is shown.
// The first run warms caches and fonts and is not kept.
#include "ui/shell/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <vector>

namespace hestal::bench {

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

struct NavigationTimes {
    std::vector<double> first;  // to the first frame showing the screen
    std::vector<double> loaded; // to the first frame showing its data
};

class PaintWatch : public QObject {
public:
    PaintWatch(QWidget &window, QString screenName, std::function<bool(QWidget &)> loaded)
        : m_window(window), m_name(std::move(screenName)), m_loaded(std::move(loaded))
    {
        m_clock.start();
    }
    double firstMs = -1, loadedMs = -1;

    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::Paint)
            return QObject::eventFilter(o, e);
        if (!m_screen)
            m_screen = m_window.findChild<QWidget *>(m_name);
        auto *w = qobject_cast<QWidget *>(o);
        if (m_screen && w && (w == m_screen || m_screen->isAncestorOf(w))) {
            const double ms = double(m_clock.nsecsElapsed()) / 1e6;
            if (firstMs < 0)
                firstMs = ms;
            if (loadedMs < 0 && m_loaded(*m_screen))
                loadedMs = ms;
        }
        return QObject::eventFilter(o, e);
    }

private:
    QWidget &m_window;
    QString m_name;
    std::function<bool(QWidget &)> m_loaded;
    QElapsedTimer m_clock;
    QWidget *m_screen = nullptr;
};

// Opens `from`, then `route`, `runs` times; each run waits up to 5 s for the loaded frame.
inline NavigationTimes timeNavigation(ui::MainWindow &window, const QString &from, const QString &route,
                                      const QString &screenName, const std::function<bool(QWidget &)> &loaded,
                                      int runs)
{
    NavigationTimes times;
    for (int run = 0; run < runs; ++run) {
        window.open(from);
        QApplication::processEvents();
        // The screen left behind is deleted later; drop it so only the new one is watched.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PaintWatch watch(window, screenName, loaded);
        qApp->installEventFilter(&watch);
        window.open(route);
        QElapsedTimer limit;
        limit.start();
        while (watch.loadedMs < 0 && limit.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        qApp->removeEventFilter(&watch);
        if (run == 0)
            continue;
        times.first.push_back(watch.firstMs);
        times.loaded.push_back(watch.loadedMs);
    }
    return times;
}

} // namespace hestal::bench
