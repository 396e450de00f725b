#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace quvel::imaging::test {

// A JPEG made by libjpeg: components 1 (grey), 3 (colour) or 4 (CMYK); a smooth gradient.
std::vector<std::uint8_t> MakeJpeg(int width, int height, int components = 3,
                                   bool progressive = false);
void WriteFile(const QString& path, const std::vector<std::uint8_t>& bytes);
void WriteFile(const QString& path, const QByteArray& bytes);
std::vector<std::uint8_t> ReadFile(const QString& path);

// A temporary folder whose path ends with "/".
class TTempFolder {
public:
    TTempFolder();
    QString Path() const { return path_; }
    QString File(const QString& name) const { return path_ + name; }
    // Creates empty files (content does not matter to the list).
    void Touch(const QStringList& names) const;
    void Remove(const QString& name) const;

private:
    QTemporaryDir dir_;
    QString path_;
};

// Serves posted events until the condition holds; false when it did not within the limit
// (a hang guard, not a measurement).
bool WaitFor(const std::function<bool()>& condition, int limitMs = 20000);

}  // namespace quvel::imaging::test
