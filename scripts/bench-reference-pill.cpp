// The plain reference the whole-program benchmarks of scripts/ measure the app against: a
// minimal Qt program that shows a pill at the top centre of the screen and does nothing else.
#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>
class Pill : public QWidget {
public:
    Pill() {
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
        setAttribute(Qt::WA_TranslucentBackground);
        resize(200, 32);
    }
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::black);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(rect(), 16, 16);
    }
};
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Pill pill;
    const QRect s = QGuiApplication::primaryScreen()->geometry();
    pill.move(s.center().x() - 100, 0);
    pill.show();
    return app.exec();
}
