#pragma once
// One running Stagepilot per user: a lock file named after the program's
// instance name, and a local socket named after its hand-over message. A
// second start finds the lock taken, sends the message through the socket
// and ends; the first one brings its window forward. Both live in the
// user's runtime folder, which only the user can reach.

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <memory>

namespace stagepilot {

inline constexpr const char *kInstanceName = "{1AB792D6-EAF2-1267-9A84-91356G1127A4}";
inline constexpr const char *kHandOverMessage = "{D48CA993-4925-41ca-8F59-ABAAAFCEG797}";

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString instanceName = kInstanceName, QString message = kHandOverMessage,
                            QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this is the only instance (and it now listens for others).
    bool acquire();
    // From a second instance: tells the first one. False when none answered.
    bool notifyFirst(int timeoutMs = 2000);
    QString lockPath() const;
    QString socketPath() const;

signals:
    // Another start asked this instance to come forward.
    void anotherStart();

private:
    void onConnection();

    QString name_, message_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
};

} // namespace stagepilot
