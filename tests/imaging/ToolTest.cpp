// quvel-decode's fixed interface: output line, PAM, exit codes, --bench, --list.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QProcess>

#include "TestSupport.h"

namespace quvel::imaging {
namespace {

// Result of one run of the tool: its exit code, or -1 when it did not finish in time, and its
// whole standard output read as UTF-8. Standard error is never read, so no test can check it.
struct TRun {
    int status;
    QString out;
};

// Runs the tool at the path the build supplies as QUVEL_DECODE_TOOL and waits up to 60 seconds. A
// hang returns status -1 with empty output, so the status checks fail instead of the test
// blocking.
TRun Tool(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral(QUVEL_DECODE_TOOL), args);
    if (!process.waitForFinished(60000)) return {-1, {}};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())};
}

TEST(DecodeToolTest, OutputLinesAndExitCodes) {
    test::TTempFolder folder;
    test::WriteFile(folder.File("photo.jpg"), test::MakeJpeg(600, 400));
    test::WriteFile(folder.File("grey.jpeg"), test::MakeJpeg(64, 48, 1));
    // x.jpg holds PNG bytes under a .jpg name. Its extension lets it through, but decoding it
    // fails, which the table expects as status 3 with an "error: " line.
    QByteArray png;
    QBuffer device(&png);
    device.open(QIODevice::WriteOnly);
    QImage(8, 8, QImage::Format_RGB32).save(&device, "png");
    test::WriteFile(folder.File("x.jpg"), png);

    // Each case checks the exit status and either the start of stdout or that stdout stays empty.
    // Every status-2 case leaves stdout empty: a missing file, a .txt file, no arguments, a
    // zero-width screen and an unknown option.
    struct {
        QStringList args;
        int status;
        QString out;  // the start of the output; empty: nothing on stdout
    } const cases[] = {
        {{"--screen", "192x108", folder.File("photo.jpg")}, 0, "300 200 24bit\n"},
        {{folder.File("photo.jpg")}, 0, "600 400 24bit\n"},
        {{"--depth", "8", folder.File("photo.jpg")}, 0, "600 400 8bit\n"},
        {{folder.File("grey.jpeg")}, 0, "64 48 8bit\n"},
        {{folder.File("x.jpg")}, 3, "error: "},
        {{folder.File("missing.jpg")}, 2, ""},
        {{folder.File("notes.txt")}, 2, ""},
        {{}, 2, ""},
        {{"--screen", "0x5", folder.File("photo.jpg")}, 2, ""},
        {{"--bogus", folder.File("photo.jpg")}, 2, ""},
    };
    for (const auto& c : cases) {
        // All cases share one test, so each failure is labelled with that case's arguments.
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const TRun run = Tool(c.args);
        EXPECT_EQ(run.status, c.status);
        // An empty expected text has to be checked separately as "no output", because every string
        // starts with the empty string.
        if (c.out.isEmpty()) {
            EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        } else {
            EXPECT_TRUE(run.out.startsWith(c.out)) << run.out.toStdString();
        }
    }
}

TEST(DecodeToolTest, WritesPam) {
    test::TTempFolder folder;
    test::WriteFile(folder.File("grey.jpg"), test::MakeJpeg(5, 3, 1));
    const TRun run = Tool({folder.File("grey.jpg"), folder.File("out.pam")});
    ASSERT_EQ(run.status, 0);
    const std::vector<std::uint8_t> pam = test::ReadFile(folder.File("out.pam"));
    const std::string header =
        "P7\nWIDTH 5\nHEIGHT 3\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    // The file is the header plus 5 × 3 pixels of 4 bytes each, which is 60 bytes after the
    // header.
    ASSERT_EQ(pam.size(), header.size() + 5 * 3 * 4);
    EXPECT_EQ(std::string(pam.begin(), pam.begin() + long(header.size())), header);
    // Steps one 4-byte pixel at a time. A grey JPEG has to come out with equal red, green and blue
    // and an alpha of 255.
    for (std::size_t i = header.size(); i < pam.size(); i += 4) {
        EXPECT_EQ(pam[i], pam[i + 1]);  // grey, palette applied
        EXPECT_EQ(pam[i + 1], pam[i + 2]);
        EXPECT_EQ(pam[i + 3], 255);
    }
}

TEST(DecodeToolTest, BenchAndList) {
    test::TTempFolder folder;
    // The upper-case .JPG must still be listed. Of the touched files, notes.txt and .hidden.jpg
    // must be left out.
    test::WriteFile(folder.File("b.JPG"), test::MakeJpeg(32, 32));
    folder.Touch({"A.png", "a10.gif", "a9.gif", "notes.txt", ".hidden.jpg"});

    const TRun bench = Tool({"--bench", "3", folder.File("b.JPG")});
    ASSERT_EQ(bench.status, 0);
    // --bench 3 prints the usual size line first and a number last. Trimming drops the final
    // newline, so the last entry is that number and not an empty line.
    const QStringList lines = bench.out.trimmed().split('\n');
    EXPECT_EQ(lines.first(), "32 32 24bit");
    bool number = false;
    lines.last().toDouble(&number);
    EXPECT_TRUE(number) << lines.last().toStdString();

    const TRun list = Tool({"--list", folder.Path()});
    ASSERT_EQ(list.status, 0);
    // a10.gif comes before a9.gif, so the listing compares characters, not the numbers inside
    // names.
    EXPECT_EQ(list.out, "A.png\na10.gif\na9.gif\nb.JPG\n");
    // A folder that does not exist is a usage error (status 2), the same as a missing file.
    EXPECT_EQ(Tool({"--list", folder.File("none")}).status, 2);
}

}  // namespace
}  // namespace quvel::imaging
