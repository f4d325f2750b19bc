// The plain reference the whole-program benchmarks of scripts/ measure the app against: a
// minimal Qt program that shows a pill at the top centre of the screen and does nothing else.
// With --wave it also rocks a small figure in the pill from 0.35 s to 1.95 s after its start,
// at 60 frames a second, each frame repainting only the figure's square: the app's hello wave
// (the same moment, the same length) drawn the plainest way Qt draws it.
#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <cstring>
class Pill : public QWidget {
public:
    explicit Pill(bool wave) {
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
        setAttribute(Qt::WA_TranslucentBackground);
        resize(200, 32);
        if (!wave) return;
        figure_ = QImage(24, 24, QImage::Format_ARGB32_Premultiplied);
        figure_.fill(Qt::transparent);
        QPainter f(&figure_);
        f.setRenderHint(QPainter::Antialiasing);
        f.setPen(Qt::NoPen);
        f.setBrush(QColor(70, 60, 90));
        f.drawEllipse(QRectF(4, 2, 16, 14));
        f.drawRoundedRect(QRectF(6, 13, 12, 9), 3, 3);
        f.setBrush(QColor(90, 180, 255));
        f.drawRect(QRectF(8, 7, 2, 3));
        f.drawRect(QRectF(14, 7, 2, 3));
        tick_.setInterval(16);
        tick_.setTimerType(Qt::PreciseTimer);
        connect(&tick_, &QTimer::timeout, this, [this] {
            angle_ = 0;
            if (clock_.elapsed() < 1600) angle_ = 18 * std::sin(2 * M_PI * 2.4 * clock_.elapsed() / 1000.0);
            else tick_.stop();
            update(QRect(8, 0, 32, 32));
        });
        QTimer::singleShot(350, this, [this] {
            clock_.start();
            tick_.start();
        });
    }
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::black);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(rect(), 16, 16);
        if (figure_.isNull()) return;
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(24, 20);
        p.rotate(angle_);
        p.drawImage(QPointF(-12, -16), figure_);
    }
private:
    QImage figure_;
    QTimer tick_;
    QElapsedTimer clock_;
    double angle_ = 0;
};
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Pill pill(argc > 1 && std::strcmp(argv[1], "--wave") == 0);
    const QRect s = QGuiApplication::primaryScreen()->geometry();
    pill.move(s.center().x() - 100, 0);
    pill.show();
    return app.exec();
}
