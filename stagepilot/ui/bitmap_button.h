#pragma once
// A button that shows a bitmap pair (released, pressed) instead of the
// plain button face; buttons with a text keep it drawn over the bitmap.

#include <QAbstractButton>

namespace stagepilot {

class BitmapButton : public QAbstractButton {
    Q_OBJECT
public:
    BitmapButton(int controlId, const QString &text, bool showText, QWidget *parent = nullptr);
    int controlId() const { return id_; }
    QSize sizeHint() const override { return {40, 24}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int id_;
    bool showText_;
};

} // namespace stagepilot
