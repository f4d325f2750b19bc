#pragma once

#include <optional>
#include <QWidget>

namespace vetra {

// The panel's one-line notice: a "visor" capsule 12 points above the panel's bottom edge,
// centred. It takes no clicks, so what lies under it stays clickable; how long it stays
// is the tile context's business.
class PanelToast : public QWidget {
    Q_OBJECT
public:
    explicit PanelToast(QWidget* parent = nullptr);
    void setText(const std::optional<QString>& text);
    const std::optional<QString>& text() const { return text_; }
    // Where the capsule sits inside a panel of the given size (empty without text).
    QRectF capsuleRect(const QSizeF& panel) const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::optional<QString> text_;
};

} // namespace vetra
