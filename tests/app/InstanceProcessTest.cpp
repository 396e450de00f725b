// Real viewer processes: the single-instance rule, the hand-off and the exit on SIGTERM.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>

#include "../IniFixture.h"
#include "app/HandOff.h"
#include "settings/IniFile.h"

namespace quvel::app {
namespace {

// Leaves a socket file that nobody listens on, as a killed viewer does.
void MakeStaleSocket(const QString& path) {
    // Binding creates the socket file; closing without unlinking leaves it behind with no
    // listener.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    // The path and its zero terminator must fit in sun_path; the address was zero-filled, so the
    // terminator is already there.
    ASSERT_LT(static_cast<size_t>(native.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, native.constData(), native.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(path));
}

class InstanceProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The XDG base directory spec expects the runtime folder to be owned by and open only to
        // its user (0700).
        ASSERT_TRUE(home_.isValid() && runtime_.isValid());
        QFile::setPermissions(runtime_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner);
    }
    void TearDown() override {
        // Viewers still running after a failed check are killed here, so no process outlives its
        // test.
        for (auto& p : processes_) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(3000);
            }
        }
    }
    void WriteSettings(const QString& text) { fixtures::WriteUtf16Ini(IniPath(), text); }
    QString IniPath() const { return home_.filePath(u"Quvel.ini"_qs); }
    QString SocketFolder() const { return runtime_.path(); }

    QProcess* Start(const QStringList& arguments) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Each viewer gets this test's settings and socket folders, and the offscreen platform, so
        // it needs no display; its error output goes to the test's.
        env.insert(u"QUVEL_HOME"_qs, home_.path());
        env.insert(u"XDG_RUNTIME_DIR"_qs, runtime_.path());
        env.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QStringLiteral(QUVEL_BINARY), arguments);
        EXPECT_TRUE(process->waitForStarted(5000));
        // processes_ owns each process; the returned pointer stays valid until the fixture is
        // destroyed.
        processes_.push_back(std::move(process));
        return processes_.back().get();
    }
    // Waits until the number of viewers listening reaches count.
    bool WaitForViewers(int count) {
        return QTest::qWaitFor(
            [&] {
                // QDir::System is needed for entryList to list socket files. Counting files alone
                // would count a stale socket too, so AnyViewerRunning must also report true.
                return QDir(SocketFolder())
                               .entryList({u"Quvel.Mutex.Handle.*"_qs}, QDir::System)
                               .size() >= count &&
                       AnyViewerRunning(SocketFolder());
            },
            10000);
    }
    static bool StillRunningAfter(QProcess* p, int ms) {
        // waitForFinished returns false on timeout, so true here means the process was still
        // running after ms.
        return !p->waitForFinished(ms) && p->state() == QProcess::Running;
    }
    static void Terminate(QProcess* p) {
        ::kill(static_cast<pid_t>(p->processId()), SIGTERM);
        ASSERT_TRUE(p->waitForFinished(10000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
    }

    QTemporaryDir home_;
    QTemporaryDir runtime_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

TEST_F(InstanceProcessTest, SecondStartHandsItsPathToTheRunningViewerWhenSingleInstance) {
    // MultiProcess=0 makes a start hand its path to a listening viewer and exit; here this test
    // process listens in place of one.
    WriteSettings(u"[Option]\r\nMultiProcess=0\r\n"_qs);
    // This test process plays the running viewer.
    TInstanceServer viewer;
    ASSERT_TRUE(viewer.Listen(SocketFolder()));
    QStringList received;
    QObject::connect(&viewer, &TInstanceServer::received, [&](const QString& p) { received << p; });

    const QString path = u"/pics/My Pictures/写真 1.jpg"_qs;
    // Only the first argument is passed on; "ignored" never arrives.
    QProcess* second = Start({path, u"ignored"_qs});
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(received, QStringList{path});

    // Without an argument the viewer is only brought to the front.
    QProcess* third = Start({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return third->state() == QProcess::NotRunning; }, 10000));
    // A start without arguments sends an empty path.
    EXPECT_EQ(received, (QStringList{path, QString()}));
}

TEST_F(InstanceProcessTest, DefaultAllowsASecondViewerAndTermSavesSettings) {
    QProcess* first = Start({});
    ASSERT_TRUE(WaitForViewers(1));
    QProcess* second = Start({u"/nowhere/a.jpg"_qs});
    // The second viewer is still running after 1.5 s, so it did not hand off and exit.
    EXPECT_TRUE(StillRunningAfter(second, 1500));
    ASSERT_TRUE(WaitForViewers(2));
    Terminate(second);
    Terminate(first);
    QFile f(IniPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("\xFF\xFE"));
    const settings::IniFile ini = settings::IniFile::Parse(bytes);
    // Both viewers saved their settings on SIGTERM; with no settings file written, the values are
    // the defaults, 1 for MultiProcess and 199 for Left.
    EXPECT_EQ(ini.Value(u"Option"_qs, u"MultiProcess"_qs), u"1"_qs);
    EXPECT_EQ(ini.Value(u"Window"_qs, u"Left"_qs), u"199"_qs);
}

TEST_F(InstanceProcessTest, TermAsSoonAsTheViewerListensStillClosesItNormally) {
    // The socket appears before the window is made; a signal in between must not kill it.
    QProcess* viewer = Start({});
    ASSERT_TRUE(WaitForViewers(1));
    Terminate(viewer);
    // The settings file exists, so the viewer went through its normal shutdown.
    EXPECT_TRUE(QFileInfo::exists(IniPath()));
}

TEST_F(InstanceProcessTest, LaterStartHandsOffToAnyViewerStillRunning) {
    QProcess* first = Start({});
    ASSERT_TRUE(WaitForViewers(1));
    QProcess* second = Start({});
    ASSERT_TRUE(WaitForViewers(2));
    Terminate(first);
    // Written after the first viewer has exited, because its exit saves the settings file and
    // would replace this text.
    WriteSettings(u"[Option]\r\nMultiProcess=0\r\n"_qs);
    QProcess* third = Start({u"/x/y.png"_qs});
    ASSERT_TRUE(third->waitForFinished(10000));
    EXPECT_EQ(third->exitCode(), 0);
    // The third start handed its path to the second viewer and exited with 0; the second keeps
    // running.
    EXPECT_EQ(second->state(), QProcess::Running);
    Terminate(second);
}

TEST_F(InstanceProcessTest, StaleSocketDoesNotStopTheNextStart) {
    WriteSettings(u"[Option]\r\nMultiProcess=0\r\n"_qs);
    // A socket file with the viewers' name pattern that nobody listens on.
    const QString stale = SocketFolder() + u"/Quvel.Mutex.Handle.999999"_qs;
    MakeStaleSocket(stale);
    QProcess* viewer = Start({u"/x/y.png"_qs});
    // The start must see that nobody answers, remove the file and keep running itself.
    EXPECT_TRUE(StillRunningAfter(viewer, 1500)) << "the start handed off to a dead viewer";
    EXPECT_FALSE(QFileInfo::exists(stale));
    Terminate(viewer);
}

TEST_F(InstanceProcessTest, ViewerReplacesItsOwnLeftoverSocket) {
    TInstanceServer first;
    // The name this very process would listen on, ending in its own pid; Listen must replace the
    // leftover file.
    const QString name = SocketFolder() + u"/Quvel.Mutex.Handle."_qs +
                         QString::number(QCoreApplication::applicationPid());
    MakeStaleSocket(name);
    EXPECT_TRUE(first.Listen(SocketFolder()));
    EXPECT_TRUE(AnyViewerRunning(SocketFolder()));
}

}  // namespace
}  // namespace quvel::app
