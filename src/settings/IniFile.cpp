/*
 * Keeps a Windows-style INI file as an ordered list of sections, each an ordered list of key/value
 * or verbatim lines. Parse decodes the bytes and builds that list, and Value and SetValue look
 * sections and keys up without case. Serialize writes the list back as UTF-16LE. ReadIniFile and
 * WriteIniFile wrap these with file access and throw SettingsError on failure, and ParseIniInt and
 * ParseIniBool turn the strings Value returns into numbers.
 */
#include "settings/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include "settings/Option.h"

namespace quvel::settings {

namespace {

// Only space and tab count here, unlike the input code's trim, which drops every code up to 32.
bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

QString TrimBlanks(QStringView s) {
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && IsBlank(s[begin]))
        ++begin;
    while (end > begin && IsBlank(s[end - 1]))
        --end;
    return s.sliced(begin, end - begin).toString();
}

QString ErrorText(const char* format, const QString& path, const QString& reason) {
    // The boxes read: ファイル "<path>". <reason> を作成できません / は開けません
    return QString::fromUtf8(format).arg(path, reason);
}

}  // namespace

QString IniFile::DecodeText(const QByteArray& bytes) {
    // Each byte-order mark is cut off before decoding, so it never appears as a character in the
    // text.
    if (bytes.startsWith("\xFF\xFE")) {
        return QStringDecoder(QStringConverter::Utf16LE).decode(bytes.sliced(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        return QStringDecoder(QStringConverter::Utf16BE).decode(bytes.sliced(2));
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        return QStringDecoder(QStringConverter::Utf8).decode(bytes.sliced(3));
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    // Japanese Windows wrote unmarked INI files in its code page.
    QStringDecoder sjis("Shift_JIS");
    // Without a Shift_JIS codec, the UTF-8 decode with its replacement characters is returned.
    if (sjis.isValid()) return sjis.decode(bytes);
    return text;
}

IniFile IniFile::Parse(const QByteArray& bytes) {
    IniFile ini;
    const QString text = DecodeText(bytes);
    Section* current = nullptr;
    for (QStringView raw : QStringView(text).tokenize(u'\n')) {
        // Lines ending in CR LF lose the CR, so keys and verbatim text carry no stray CR.
        if (raw.endsWith(u'\r')) raw.chop(1);
        const QString line = TrimBlanks(raw);
        if (line.isEmpty() || line.startsWith(u';')) continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            // Without a closing bracket the name runs to the end of the line, so "[View" names
            // section "View"; text after ']' is ignored.
            const QString name =
                TrimBlanks(QStringView(line).sliced(1, (close < 0 ? line.size() : close) - 1));
            // A repeated header adds a second section; FindSection finds only the first, but both
            // are written back.
            ini.sections_.push_back({name, {}});
            // Taken after each push_back, so a reallocation of sections_ never leaves current
            // pointing into freed storage.
            current = &ini.sections_.back();
            continue;
        }
        if (current == nullptr) continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) {
            // The raw line keeps its blanks, so Serialize writes it unchanged.
            current->lines.push_back({QString(), raw.toString()});
        } else {
            current->lines.push_back({TrimBlanks(QStringView(line).first(eq)),
                                      TrimBlanks(QStringView(line).sliced(eq + 1))});
        }
    }
    return ini;
}

IniFile::Section* IniFile::FindSection(const QString& name) {
    for (Section& s : sections_) {
        if (s.name.compare(name, Qt::CaseInsensitive) == 0) return &s;
    }
    return nullptr;
}

const IniFile::Section* IniFile::FindSection(const QString& name) const {
    return const_cast<IniFile*>(this)->FindSection(name);
}

std::optional<QString> IniFile::Value(const QString& section, const QString& key) const {
    const Section* s = FindSection(section);
    if (s == nullptr) return std::nullopt;
    for (const Line& line : s->lines) {
        if (!line.key.isEmpty() && line.key.compare(key, Qt::CaseInsensitive) == 0) {
            return line.text.left(kMaxValueLength);
        }
    }
    return std::nullopt;
}

void IniFile::SetValue(const QString& section, const QString& key, const QString& value) {
    Section* s = FindSection(section);
    if (s == nullptr) {
        sections_.push_back({section, {}});
        s = &sections_.back();
    }
    // The stored spelling follows the latest caller: SetValue("view", ...) renames a section read
    // as "View".
    s->name = section;
    for (Line& line : s->lines) {
        if (!line.key.isEmpty() && line.key.compare(key, Qt::CaseInsensitive) == 0) {
            line.key = key;
            line.text = value;
            return;
        }
    }
    s->lines.push_back({key, value});
}

QByteArray IniFile::Serialize() const {
    QString text;
    for (const Section& s : sections_) {
        text += u'[' + s.name + QStringLiteral("]\r\n");
        for (const Line& line : s.lines) {
            // Key lines get "=" rebuilt with no blanks around it.
            text += line.key.isEmpty() ? line.text : line.key + u'=' + line.text;
            text += QStringLiteral("\r\n");
        }
        text += QStringLiteral("\r\n");
    }
    QByteArray bytes("\xFF\xFE");
    bytes += QStringEncoder(QStringConverter::Utf16LE).encode(text);
    return bytes;
}

IniFile ReadIniFile(const QString& path) {
    QFile file(path);
    if (!file.exists()) return {};
    if (!file.open(QIODevice::ReadOnly)) {
        throw SettingsError(
            ErrorText("ファイル \"%1\". %2 は開けません", path, file.errorString()).toStdString());
    }
    return IniFile::Parse(file.readAll());
}

void WriteIniFile(const QString& path, const IniFile& ini) {
    // A temporary file renamed over the old one: a crash or a full disk never leaves a
    // truncated settings file behind.
    QSaveFile file(path);
    // Serialized before opening; if open, write or commit fails, QSaveFile drops its temporary
    // file and the old file remains.
    const QByteArray bytes = ini.Serialize();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw SettingsError(
            ErrorText("ファイル \"%1\". %2 を作成できません", path, file.errorString())
                .toStdString());
    }
}

int ParseIniInt(const std::optional<QString>& value, int defaultValue) {
    if (!value || value->isEmpty()) return defaultValue;
    bool ok = false;
    // "0x" alone is too short for this branch, fails as a decimal and gives defaultValue.
    if (value->size() > 2 && (value->startsWith(u"0x") || value->startsWith(u"0X"))) {
        // Hexadecimal values are 32-bit patterns: 0xFFFFFFFF is -1.
        const uint bits = QStringView(*value).sliced(2).toUInt(&ok, 16);
        return ok ? static_cast<int>(bits) : defaultValue;
    }
    const int number = value->toInt(&ok, 10);
    return ok ? number : defaultValue;
}

bool ParseIniBool(const std::optional<QString>& value, bool defaultValue) {
    // Any non-zero number is true; an unreadable text gives defaultValue.
    return ParseIniInt(value, defaultValue ? 1 : 0) != 0;
}

}  // namespace quvel::settings
