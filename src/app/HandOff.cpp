/*
 * Passes a file path from a new process to a running viewer over a local socket in a private
 * per-user folder. A sender probes the viewers' sockets newest first and writes one
 * length-prefixed frame to the first that connects; the receiver collects it under a time limit,
 * emits the path and answers one acknowledgement byte.
 */
#include "app/HandOff.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTimer>
#include <QtEndian>
#include <algorithm>

namespace quvel::app {

namespace {

constexpr char kSocketPrefix[] = "Quvel.Mutex.Handle.";
constexpr char kAck = 0x06;
constexpr int kReadTimeoutMs = 5000;

// A folder that only this user can enter: ours, a real directory, mode 0700.
bool IsPrivateFolder(const QString& path) {
    const QFileInfo info(path);
    if (!info.isDir() || info.isSymLink() || info.ownerId() != ::getuid()) return false;
    // Any group or other permission bit makes the folder not private.
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    return (info.permissions() & others) == 0;
}

QByteArray Frame(const QByteArray& payload) {
    QByteArray frame(4, '\0');
    // The payload length goes first as 4 little-endian bytes, e.g. a 5-byte payload gets 05 00 00
    // 00 in front.
    qToLittleEndian<quint32>(static_cast<quint32>(payload.size()), frame.data());
    return frame + payload;
}

}  // namespace

QByteArray EncodeHandOff(const QString& path) {
    // Two bytes per UTF-16 unit plus one zero byte: "ab" gives 61 00 62 00 00.
    QByteArray data(2 * path.size() + 1, '\0');
    for (qsizetype i = 0; i < path.size(); ++i) {
        qToLittleEndian<quint16>(path.at(i).unicode(), data.data() + 2 * i);
    }
    return data;
}

QString DecodeHandOff(const QByteArray& data) {
    // The trailing odd byte is not counted: 5 bytes give (5 - 1) / 2 = 2 units; decoding also
    // stops at the first zero unit.
    const qsizetype units = data.isEmpty() ? 0 : (data.size() - 1) / 2;
    QString path;
    path.reserve(units);
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t unit = qFromLittleEndian<quint16>(data.constData() + 2 * i);
        if (unit == 0) break;
        path.append(QChar(unit));
    }
    return path;
}

QString InstanceSocketFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // When the runtime folder fails the check, an owner-only quvel-<uid> folder in the temporary
    // directory is used; if that exists but is not private, the empty result makes Listen and the
    // sender do nothing.
    if (!runtime.isEmpty() && IsPrivateFolder(runtime)) return runtime;
    const QString own = QDir::tempPath() + u"/quvel-"_qs + QString::number(::getuid());
    if (!QFileInfo::exists(own)) {
        QDir().mkdir(own, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return IsPrivateFolder(own) ? own : QString();
}

namespace {

// Live viewers' sockets, newest first; sockets nobody listens on any more are removed.
QStringList ViewerSockets(const QString& socketFolder) {
    if (socketFolder.isEmpty()) return {};
    QDir dir(socketFolder);
    const QFileInfoList entries =
        dir.entryInfoList({QString::fromLatin1(kSocketPrefix) + u'*'}, QDir::System, QDir::Time);
    QStringList live;
    for (const QFileInfo& entry : entries) {
        QLocalSocket probe;
        probe.connectToServer(entry.absoluteFilePath());
        if (probe.waitForConnected(1000)) {
            live.append(entry.absoluteFilePath());
            probe.disconnectFromServer();
        } else if (probe.error() == QLocalSocket::ConnectionRefusedError &&
                   entry.ownerId() == ::getuid()) {
            QFile::remove(entry.absoluteFilePath());
        }
    }
    return live;
}

}  // namespace

bool AnyViewerRunning(const QString& socketFolder) {
    return !ViewerSockets(socketFolder).isEmpty();
}

bool SendHandOff(const QString& socketFolder, const QString& path, int timeoutMs) {
    const QByteArray frame = Frame(path.isEmpty() ? QByteArray() : EncodeHandOff(path));
    for (const QString& name : ViewerSockets(socketFolder)) {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (!socket.waitForConnected(timeoutMs)) continue;
        socket.write(frame);
        if (!socket.waitForBytesWritten(timeoutMs)) continue;
        // The viewer answers once it has handled the path; one too busy to answer in time
        // has still been given it, so the sender ends either way.
        socket.waitForReadyRead(timeoutMs);
        return true;
    }
    return false;
}

TInstanceServer::TInstanceServer(QObject* parent) : QObject(parent) {
    connect(&server_, &QLocalServer::newConnection, this, &TInstanceServer::Accept);
}

TInstanceServer::~TInstanceServer() {
    server_.close();
}

bool TInstanceServer::Listen(const QString& socketFolder) {
    if (socketFolder.isEmpty()) return false;
    const QString name = socketFolder + u'/' + QString::fromLatin1(kSocketPrefix) +
                         QString::number(QCoreApplication::applicationPid());
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (server_.listen(name)) return true;
    // The name carries our pid, so whatever holds it was left by a dead process.
    QLocalServer::removeServer(name);
    return server_.listen(name);
}

void TInstanceServer::Accept() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        // The buffer is per connection and deleted with the socket; the deadline timer, the
        // socket's child, aborts it if the frame is not complete in kReadTimeoutMs.
        auto* buffer = new QByteArray;
        auto* deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, socket, &QLocalSocket::abort);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, socket, [buffer] { delete buffer; });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer, deadline] {
            buffer->append(socket->readAll());
            if (buffer->size() < 4) return;
            const quint32 length = qFromLittleEndian<quint32>(buffer->constData());
            // The claimed length is checked as soon as the header is in, so an oversized claim
            // ends the connection without buffering it.
            if (length > kMaxHandOffBytes) {
                deadline->stop();
                socket->abort();
                return;
            }
            if (buffer->size() < 4 + static_cast<qsizetype>(length)) return;
            deadline->stop();
            // Only the length bytes after the header are decoded; anything beyond is dropped with
            // the buffer.
            const QString path = DecodeHandOff(buffer->mid(4, length));
            buffer->clear();
            emit received(path);
            socket->write(QByteArray(1, kAck));
            socket->flush();
            socket->disconnectFromServer();
        });
        deadline->start(kReadTimeoutMs);
    }
}

}  // namespace quvel::app
