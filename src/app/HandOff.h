#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <optional>

namespace quvel::app {

// The hand-off payload: the path's n UTF-16LE code units and one zero byte (2n + 1 bytes).
QByteArray EncodeHandOff(const QString& path);
// Takes (size - 1) / 2 code units, stopping at a zero code unit.
QString DecodeHandOff(const QByteArray& data);

// Largest payload a viewer accepts; anything larger is dropped unread.
inline constexpr qsizetype kMaxHandOffBytes = 64 * 1024;

// Where the per-user sockets of running viewers live: $XDG_RUNTIME_DIR, or a private folder of
// mode 0700 in the temporary folder. Empty when no safe folder can be had.
QString InstanceSocketFolder();

// Sends the path (empty: only bring the viewer to the front) to a running viewer and waits for
// its acknowledgement. Returns false when no viewer answered.
bool SendHandOff(const QString& socketFolder, const QString& path, int timeoutMs);

// True when some viewer of this user is listening.
bool AnyViewerRunning(const QString& socketFolder);

// The listening end in every viewer. Each message is read, handed to `received` on the UI
// thread, and acknowledged only after that returned.
class TInstanceServer : public QObject {
    Q_OBJECT
public:
    explicit TInstanceServer(QObject* parent = nullptr);
    ~TInstanceServer() override;
    // Listens in the folder; a socket left by a crashed viewer of the same name is replaced.
    bool Listen(const QString& socketFolder);
    QString SocketPath() const { return server_.fullServerName(); }

signals:
    void received(const QString& path);

private:
    void Accept();
    QLocalServer server_;
};

}  // namespace quvel::app
