// quvel-screenshot OUT.png: saves the whole primary screen of the current display.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char** argv) {
    // The application is created before the argument check because primaryScreen needs it.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: quvel-screenshot OUT.png\n");
        return 2;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    // Window 0 grabs the whole screen. With no primary screen, no grab is tried and the exit
    // status is 1.
    if (screen == nullptr || !screen->grabWindow(0).save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "quvel-screenshot: could not grab or save the screen\n");
        return 1;
    }
    return 0;
}
