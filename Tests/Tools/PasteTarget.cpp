// vetra-paste-target OUT [SELECTION]: a window of a program of its own that pastes as most
// apps do, with Control+V only, and writes what reached it to OUT (rewritten whole after each
// key). Any other key with a name is written as <name>, so a paste sent with the wrong keys
// shows. With SELECTION, it first puts that text on the primary selection, as a program the
// user selected text in would.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

namespace {

class Target : public QWidget {
public:
    explicit Target(QString out) : out_(std::move(out)) { write(); }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        const int key = e->key();
        if (key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta) return;
        if (key == Qt::Key_V && e->modifiers() == Qt::ControlModifier)
            seen_ += QGuiApplication::clipboard()->text(QClipboard::Clipboard);
        else if (!e->text().isEmpty() && e->text().at(0).isPrint() && !(e->modifiers() & Qt::ControlModifier))
            seen_ += e->text();
        else
            seen_ += QLatin1Char('<') + QKeySequence(e->keyCombination()).toString() + QLatin1Char('>');
        write();
    }

private:
    void write() {
        QFile f(out_);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(seen_.toUtf8());
    }
    QString out_;
    QString seen_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    Target window(QString::fromLocal8Bit(argv[1]));
    window.setWindowTitle(QStringLiteral("paste target"));
    window.setGeometry(760, 420, 320, 140);
    window.show();
    if (argc > 2) QGuiApplication::clipboard()->setText(QString::fromLocal8Bit(argv[2]), QClipboard::Selection);
    return app.exec();
}
