// Paging and zooming in the real window: the time from running the next-image command to the
// end of the paint that shows the new picture, with the neighbours already decoded, for each
// shrink mode; and a zoom from fit to 1600 % and back with the peak resident memory.
// Usage: window_bench [FOLDER-OF-BIG-JPEGS]  (without one, 6000 x 4000 JPEGs are made)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/MainWindow.h"
#include "app/ViewWidget.h"
#include "imaging/ImageManager.h"

using namespace quvel;

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Resident memory now, from /proc (the lifetime peak would include making the photos).
double RssMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ')[0].toDouble() / 1024;
    }
    return 0;
}

void MakePhotos(const QString& folder, int count) {
    QImage photo(6000, 4000, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x)
            line[x] = qRgb(x / 24, y / 16, (x ^ y) & 255);
    }
    for (int i = 0; i < count; ++i) {
        photo.save(QDir(folder).filePath(QStringLiteral("p%1.jpg").arg(i, 2, 10, QChar(u'0'))),
                   "JPEG", 85);
    }
}

// One paging step, or a negative time when the neighbour was not decoded yet.
double StepMs(app::TfrmMain& w) {
    // Wait until the loader has decoded the neighbour, outside the measured time.
    QTest::qWait(600);
    QElapsedTimer timer;
    timer.start();
    w.RunCommand(input::TCommand::NextImage);
    const bool arrived = !w.SourceBitmap().isNull();
    w.View()->repaint();
    return arrived ? timer.nsecsElapsed() / 1e6 : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("QUVEL_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    QTemporaryDir made;
    QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : made.path();
    if (argc <= 1) MakePhotos(folder, 8);

    for (int mode : {4, 3}) {
        app::TfrmMain w(QStringLiteral("/bench/quvel"), {QStringLiteral("/bench/quvel"), folder});
        w.Settings().ShrinkMode = mode;
        w.Settings().LoopList = true;  // 50 steps around the folder
        w.Settings().ShowNextFolder = false;
        w.resize(1600, 900);
        w.show();
        if (!QTest::qWaitFor([&] { return !w.SourceBitmap().isNull(); }, 20000)) {
            std::fprintf(stderr, "no picture arrived\n");
            return 1;
        }
        std::vector<double> steps;
        int misses = 0;
        for (int i = 0; i < 50; ++i) {
            const double ms = StepMs(w);
            if (ms < 0) {
                ++misses;
            } else {
                steps.push_back(ms);
            }
        }
        std::printf(
            "next image, shrink mode %d: median %.1f ms over %zu steps (%d steps found "
            "the neighbour not decoded yet)\n",
            mode, Median(steps), steps.size(), misses);
        if (mode == 4) {
            // The prefetch buffers are full before the zoom starts.
            QTest::qWait(2000);
            const double before = RssMb();
            double peak = before;
            QElapsedTimer timer;
            timer.start();
            int zoomSteps = 0;
            const auto step = [&](input::TCommand command) {
                w.RunCommand(command);
                w.View()->repaint();
                ++zoomSteps;
                peak = std::max(peak, RssMb());
            };
            while (w.ZoomPercent() + 10 <= 1600)
                step(input::TCommand::ZoomIn);
            while (w.ZoomPercent() - 10 > 0 && w.ZoomPercent() > 20)
                step(input::TCommand::ZoomOut);
            const QSize screen =
                app.primaryScreen()->size() * app.primaryScreen()->devicePixelRatio();
            std::printf(
                "zoom to 1600 %% and back: %d steps, %.1f ms per step; resident %.0f MB "
                "before, peak %.0f MB, growth %.1f MB (two screens: %.1f MB)\n",
                zoomSteps, timer.nsecsElapsed() / 1e6 / zoomSteps, before, peak, peak - before,
                2.0 * screen.width() * screen.height() * 4 / 1048576);
        }
    }
    return 0;
}
