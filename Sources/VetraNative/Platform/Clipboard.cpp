#include "VetraNative/Platform/Clipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

namespace vetra {

QtClipboard::QtClipboard() {
    QClipboard* board = QGuiApplication::clipboard();
    connection_ = QObject::connect(board, &QClipboard::dataChanged, board, [this] { changes_.call(); });
}

QtClipboard::~QtClipboard() { QObject::disconnect(connection_); }

ClipboardContent QtClipboard::read(bool wantImage) {
    ClipboardContent out;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!data) return out;
    out.types = data->formats();
    if (out.types.isEmpty()) return out;
    if (out.types.contains(ClipRules::passwordHint())) out.passwordHint = data->data(ClipRules::passwordHint());
    if (data->hasUrls()) {
        for (const QUrl& url : data->urls()) {
            if (!url.isLocalFile()) {
                out.files.clear();
                break;
            }
            out.files << url;
        }
    }
    if (data->hasText()) out.text = data->text();
    if (wantImage && out.files.isEmpty() && !out.text && data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        if (!image.isNull()) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            if (image.save(&buffer, "PNG")) out.png = png;
        }
    }
    return out;
}

void QtClipboard::write(const ClipEntry& entry) {
    auto* data = new QMimeData;
    if (!entry.files.isEmpty()) {
        data->setUrls(entry.files);
    } else if (entry.text) {
        data->setText(*entry.text);
    } else if (entry.image) {
        QImage image;
        if (image.loadFromData(*entry.image)) data->setImageData(image);
    }
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

void QtClipboard::copyToSelection() {
    QClipboard* board = QGuiApplication::clipboard();
    if (!board->supportsSelection()) return;
    const QMimeData* now = board->mimeData(QClipboard::Clipboard);
    if (!now) return;
    auto* copy = new QMimeData;
    for (const QString& format : now->formats()) copy->setData(format, now->data(format));
    board->setMimeData(copy, QClipboard::Selection);
}

bool QtClipboard::ours() { return QGuiApplication::clipboard()->ownsClipboard(); }

} // namespace vetra
