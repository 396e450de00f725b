#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace quvel::settings {

// In-memory image of a Windows-style INI file. Sections and keys match without case; the first
// of duplicate keys counts. Unknown sections and keys survive a rewrite in place; comment lines,
// blank lines and lines above the first section are dropped.
class IniFile {
public:
    // Longest value a read returns; longer values are cut.
    static constexpr int kMaxValueLength = 2047;

    // Parses bytes in UTF-16LE/BE or UTF-8 with a byte-order mark; without a mark, UTF-8 when the
    // bytes are valid UTF-8, else Shift_JIS.
    static IniFile Parse(const QByteArray& bytes);
    static QString DecodeText(const QByteArray& bytes);

    // The value, cut at kMaxValueLength, or nothing when the section or key is missing.
    std::optional<QString> Value(const QString& section, const QString& key) const;
    // Sets a value; section and key are stored in the spelling given here. A new section goes
    // at the end of the file, a new key at the end of its section.
    void SetValue(const QString& section, const QString& key, const QString& value);

    // UTF-16LE with byte-order mark, CR LF after every line, an empty line after each section.
    QByteArray Serialize() const;

private:
    struct Line {
        QString key;  // empty for a line without "=", kept verbatim in text
        QString text;
    };
    struct Section {
        QString name;
        std::vector<Line> lines;
    };
    Section* FindSection(const QString& name);
    const Section* FindSection(const QString& name) const;

    std::vector<Section> sections_;
};

// Reads the file; a missing file is an empty image. Throws SettingsError with the
// "cannot open" text when the file exists but cannot be read.
IniFile ReadIniFile(const QString& path);
// Replaces the file atomically (temporary file + rename). Throws SettingsError with the
// "cannot create" text on failure.
void WriteIniFile(const QString& path, const IniFile& ini);

// Value forms shared by every reader of the file.
int ParseIniInt(const std::optional<QString>& value, int defaultValue);
bool ParseIniBool(const std::optional<QString>& value, bool defaultValue);

}  // namespace quvel::settings
