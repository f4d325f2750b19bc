#pragma once

#include <optional>
#include <QWidget>

namespace vetra {

class KitTween;

// The panel's one-line notice: a "visor" capsule 12 points above the panel's bottom edge,
// centred. It takes no clicks, so what lies under it stays clickable; how long it stays
// is the tile context's business. Hidden while it shows nothing.
class PanelToast : public QWidget {
    Q_OBJECT
public:
    explicit PanelToast(QWidget* parent = nullptr);
    // A toast that comes or goes moves unless `animated` is false (a panel built while a
    // toast shows has it in place at once).
    void setText(const std::optional<QString>& text, bool animated = true);
    const std::optional<QString>& text() const { return text_; }
    // Where the capsule sits inside a panel of the given size (empty without text).
    QRectF capsuleRect(const QSizeF& panel) const;
    // How far the toast has come in (0 gone, 1 in place); it rises 6 points as it comes
    // and sinks as it goes, fading with it.
    double shown() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::optional<QString> text_;
    QString last_; // drawn while the toast fades out
    KitTween* presence_ = nullptr;
};

} // namespace vetra
