/*
 * Tests the hand-off between viewer instances. The payload carries the path as UTF-16LE units with
 * one zero byte after them, and decoding copes with empty, odd-sized and zero-holding data. The
 * server reads length-prefixed frames from a local socket, emits received for each complete one
 * and answers with the byte 0x06.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include "app/HandOff.h"

namespace quvel::app {
namespace {

TEST(HandOff, PayloadLayout) {
    const QByteArray three = EncodeHandOff(u"a/日"_qs);
    // Three units make six bytes, plus the closing zero byte: seven.
    EXPECT_EQ(three.size(), 7);
    EXPECT_EQ(three, QByteArray("a\0/\0\xE5\x65\0", 7));
    EXPECT_EQ(DecodeHandOff(three), u"a/日"_qs);
    EXPECT_EQ(EncodeHandOff(QString()), QByteArray(1, '\0'));

    struct Case {
        QByteArray data;
        QString path;
    };
    for (const Case& c :
         {Case{QByteArray(), QString()}, Case{QByteArray(1, '\0'), QString()},
          // an even size still gives (size - 1) / 2 units
          Case{QByteArray("x\0y\0", 4), u"x"_qs},
          // a zero unit ends the path early
          Case{QByteArray("a\0\0\0b\0\0", 7), u"a"_qs}, Case{QByteArray("q", 1), QString()}}) {
        EXPECT_EQ(DecodeHandOff(c.data), c.path) << c.data.toHex().toStdString();
    }
}

// A 4-byte little-endian length, then the payload; the length is taken as given, so a test can
// promise more bytes than it sends.
QByteArray Frame(quint32 length, const QByteArray& payload) {
    QByteArray frame(4, '\0');
    qToLittleEndian(length, frame.data());
    return frame + payload;
}

TEST(HandOff, ServerHandsOverWellFormedFramesOnlyAndAcknowledgesAfterHandling) {
    QTemporaryDir folder;
    TInstanceServer server;
    ASSERT_TRUE(server.Listen(folder.path()));
    QStringList received;
    QObject::connect(&server, &TInstanceServer::received, [&](const QString& p) { received << p; });

    auto send = [&](const QByteArray& bytes) {
        QLocalSocket socket;
        socket.connectToServer(server.SocketPath());
        EXPECT_TRUE(socket.waitForConnected(2000));
        socket.write(bytes);
        socket.flush();
        QByteArray answer;
        // The wait ends on the first bytes of an answer or when the server drops the connection,
        // so a refused frame does not wait out the full timeout.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                answer += socket.readAll();
                return !answer.isEmpty() || socket.state() == QLocalSocket::UnconnectedState;
            },
            2000));
        return answer;
    };
    const QByteArray payload = EncodeHandOff(u"/pics/a b.jpg"_qs);
    EXPECT_EQ(send(Frame(payload.size(), payload)), QByteArray(1, 0x06));
    EXPECT_EQ(received, QStringList{u"/pics/a b.jpg"_qs});

    // Oversize frames are refused before their payload is read.
    EXPECT_EQ(send(Frame(kMaxHandOffBytes + 1, QByteArray(16, 'x'))), QByteArray());
    EXPECT_EQ(received.size(), 1);

    // A frame cut short delivers nothing.
    {
        QLocalSocket socket;
        socket.connectToServer(server.SocketPath());
        ASSERT_TRUE(socket.waitForConnected(2000));
        socket.write(Frame(20, QByteArray(3, 'a')));
        socket.flush();
        socket.disconnectFromServer();
    }
    // Gives the server time to handle the cut-off frame before the count is checked.
    QTest::qWait(100);
    EXPECT_EQ(received.size(), 1);
}

}  // namespace
}  // namespace quvel::app
