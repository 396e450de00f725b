// An animated GIF playing in the real window for a while: the process's CPU time as a share of
// one core, and how late each frame reached the screen against its due time.
// Usage: gif_window_bench FILE.gif [SECONDS]
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/MainWindow.h"
#include "app/ViewWidget.h"
#include "codecs/GifImage.h"

using namespace quvel;

namespace {

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Records when each new frame was painted.
class PaintLog : public QObject {
public:
    PaintLog(const app::TfrmMain& w, QElapsedTimer& clock) : w_(w), clock_(clock) {}
    std::vector<std::pair<int, double>> shown;  // frame index, ms

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            const int frame = w_.Player().FrameIndex();
            if (shown.empty() || shown.back().first != frame) {
                shown.emplace_back(frame, clock_.nsecsElapsed() / 1e6);
            }
        }
        return false;
    }

private:
    const app::TfrmMain& w_;
    QElapsedTimer& clock_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: gif_window_bench FILE.gif [SECONDS]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("QUVEL_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
    app::TfrmMain w(QStringLiteral("/bench/quvel"),
                    {QStringLiteral("/bench/quvel"), QString::fromLocal8Bit(argv[1])});
    w.Settings().EnlargePicture = true;
    w.resize(1600, 900);
    w.show();
    if (!QTest::qWaitFor([&] { return w.HasAnimation(); }, 10000)) return 1;
    QElapsedTimer clock;
    PaintLog log(w, clock);
    w.View()->installEventFilter(&log);
    const double cpuBefore = CpuSeconds();
    clock.start();
    QTest::qWait(seconds * 1000);
    const double cpu = CpuSeconds() - cpuBefore;
    const double wall = clock.nsecsElapsed() / 1e9;
    const codecs::TGIFImage* gif = w.Player().Gif();
    // Lateness of each frame against the schedule set by the first shown frame.
    std::vector<double> late;
    const auto& s = log.shown;
    for (std::size_t i = 1; i < s.size(); ++i) {
        // Due: the previous frame's delay after it was shown (at least 3 units of 10 ms).
        const auto& frame = gif->Frame(static_cast<std::size_t>(std::max(0, s[i - 1].first)));
        const double due = s[i - 1].second + 10.0 * view::GifFrameDelay(frame);
        late.push_back(std::abs(s[i].second - due));
    }
    std::sort(late.begin(), late.end());
    std::printf(
        "frames painted: %zu in %.1f s; CPU %.1f %% of one core; median |actual - due| "
        "%.2f ms, 90th percentile %.2f ms\n",
        s.size(), wall, 100.0 * cpu / wall, late.empty() ? 0.0 : late[late.size() / 2],
        late.empty() ? 0.0 : late[late.size() * 9 / 10]);
    return 0;
}
