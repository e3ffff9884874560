// The heat simulator's response: a slider moved by one step to the gauge, the pills and the
// breakdown repainted. Median and worst of many moves in one window.
#include "../ui/UiFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSlider>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace hestal;

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    test::UiFixture f;
    auto w = f.window(QStringLiteral("/heat-detection"));
    w->resize(1280, 800);
    QApplication::processEvents();
    auto *slider = w->findChild<QSlider *>(QStringLiteral("heatSlider_activity_index"));
    QWidget *gauge = w->findChild<QWidget *>(QStringLiteral("heatScoreGauge"));
    QWidget *bars = w->findChild<QWidget *>(QStringLiteral("heatBreakdown"));
    if (!slider || !gauge || !bars) {
        std::printf("heat simulator not found\n");
        return 1;
    }
    std::vector<double> ms;
    for (int i = 0; i < 300; ++i) {
        QElapsedTimer t;
        t.start();
        slider->setValue((slider->value() + 7) % 31);
        gauge->repaint();
        bars->repaint();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("heat simulator, slider move to repainted gauge and bars: median %.2f ms, worst %.2f ms "
                "(target < 5 ms)\n",
                ms[ms.size() / 2], ms.back());
    return 0;
}
