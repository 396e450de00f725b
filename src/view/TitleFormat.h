#pragma once

#include <QString>
#include <cstdint>

namespace quvel::view {

inline constexpr char16_t kProductName[] = u"Quvel Viza";

// What the caption can show about the current picture.
struct TitleValues {
    QString Folder;    // with its trailing "/"
    QString FileName;  // bare name
    int ZoomPercent = 0;
    int Index = 0;  // 0-based
    int Count = 0;
    std::int64_t FileBytes = -1;  // -1 when the file cannot be read
    int Width = 0;
    int Height = 0;
};

// The format with " - Quvel Viza" appended and every placeholder replaced, in a fixed order,
// each working on the result of the one before.
QString FormatTitle(const QString& format, const TitleValues& values);

// The last component of a folder path ("<curdir>").
QString CurrentDirName(const QString& folder);

// The file's size for "<size>", -1 when it cannot be opened for reading.
std::int64_t FileSizeForTitle(const QString& path);

}  // namespace quvel::view
