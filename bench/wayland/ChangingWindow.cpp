// A full-screen window that changes its colour every --period-ms (the picture source of the
// Wayland capture measurements, standing for a film being played). With --log it prints, after
// each change is painted, "<monotonic ns> <red> <green> <blue>".
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QTimer>

namespace {

struct TRgb {
    int R, G, B;
};

// Colours far apart in every channel, so a change is never lost in the rounding.
const TRgb COLOURS[] = {{220, 30, 30},  {30, 220, 30},  {30, 30, 220},   {220, 220, 30},
                        {30, 220, 220}, {220, 30, 220}, {240, 240, 240}, {60, 60, 60}};

class TChangingWindow final : public QRasterWindow {
public:
    explicit TChangingWindow(bool Log) : FLog(Log) {}
    void Next()
    {
        FIndex = (FIndex + 1) % (sizeof(COLOURS) / sizeof(COLOURS[0]));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const TRgb c = COLOURS[FIndex];
        QPainter(this).fillRect(QRect(QPoint(0, 0), size()), QColor(c.R, c.G, c.B));
        if (FLog) {
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count();
            std::printf("%lld %d %d %d\n", static_cast<long long>(ns), c.R, c.G, c.B);
            std::fflush(stdout);
        }
    }

private:
    bool FLog;
    std::size_t FIndex = 0;
};

} // namespace

int main(int argc, char** argv)
{
    int periodMs = 16;
    bool log = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--period-ms=", 12) == 0)
            periodMs = std::stoi(argv[i] + 12);
        else if (std::strcmp(argv[i], "--log") == 0)
            log = true;
    }
    QGuiApplication app(argc, argv);
    TChangingWindow window(log);
    window.showFullScreen();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &window, [&] { window.Next(); });
    timer.start(periodMs);
    return app.exec();
}
