#pragma once
// "Binary Threshold": turns the binary filter on and moves its threshold
// live; Cancel puts the old threshold back.

#include <QDialog>

class QLabel;
class QSlider;

namespace live {

class LivePipeline;

class CDlgBinary : public QDialog {
    Q_OBJECT
public:
    CDlgBinary(LivePipeline &pipeline, QWidget *parent = nullptr);
    QSlider *slider() const { return slider_; }

    void reject() override;

private:
    LivePipeline &pipeline_;
    int start_;
    QSlider *slider_;
    QLabel *value_;
};

} // namespace live
