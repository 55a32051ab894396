#pragma once
#include <QApplication>
#include <QTemporaryDir>
#include <QFile>
#include <QDir>

// One QApplication for the whole test program, kept to the end.
inline QApplication &qtApp()
{
    static int argc = 1;
    static char name[] = "platform_ui_tests";
    static char *argv[] = {name, nullptr};
    static QApplication *app = new QApplication(argc, argv);
    return *app;
}

inline void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
}
