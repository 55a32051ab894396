#pragma once
// One running Vireon per user: a lock file in the runtime folder held for the
// whole run, and a local socket beside it through which a second start asks
// the first to bring its window forward.

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The name of the instance lock ("{e95c3924-...}" for Vireon).
    explicit SingleInstance(const QString &name, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first; it then listens for later starts.
    bool acquire();
    // Tells the running first instance to come forward; false when none answered.
    bool notifyFirst(int timeoutMs = 2000);
    void release();
    QString lockPath() const { return lockPath_; }
    QString socketPath() const { return socketPath_; }

signals:
    // A second start asked the first one to show itself.
    void activationRequested();

private:
    QString lockPath_;
    QString socketPath_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer *server_ = nullptr;
};
