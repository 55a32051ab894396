#pragma once
#include <QDialog>

// CAboutDlg: name, version and build date of the program.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget *parent = nullptr);
};
