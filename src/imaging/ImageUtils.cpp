#include "imaging/ImageUtils.h"

#include <string_view>

namespace quvel::imaging {

bool IsPathDelimiter(QChar c) {
#ifdef Q_OS_WIN
    return c == u'\\' || c == u'/' || c == u':';
#else
    return c == u'/';
#endif
}

QString WithTrailingDelimiter(const QString& path) {
    if (path.isEmpty() || IsPathDelimiter(path.back())) return path;
    return path + u'/';
}

TPathParts SplitPath(const QString& path) {
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (IsPathDelimiter(path[i])) return {path.left(i + 1), path.mid(i + 1)};
    }
    return {QString(), path};
}

namespace {

// The name's extension compared with lower-case ASCII literals. Lower-casing the whole name and
// comparing exactly gives the same answer: no character outside ASCII lower-cases to a single
// ASCII letter of these literals (U+0130 becomes two units, U+212A is not among them). This
// runs once per directory entry, so it allocates nothing.
bool ExtensionIn(QStringView name, std::initializer_list<std::u16string_view> extensions) {
    qsizetype dot = -1;
    for (qsizetype i = name.size() - 1; i >= 0; --i) {
        if (name[i] == u'.') {
            dot = i;
            break;
        }
        if (IsPathDelimiter(name[i])) return false;
    }
    if (dot < 0) return false;
    const QStringView ext = name.mid(dot);
    for (const std::u16string_view e : extensions) {
        if (static_cast<std::size_t>(ext.size()) != e.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < e.size() && same; ++i) {
            char16_t c = ext[static_cast<qsizetype>(i)].unicode();
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + (u'a' - u'A'));
            same = c == e[i];
        }
        if (same) return true;
    }
    return false;
}

}  // namespace

bool IsJpeg(QStringView name) {
    return ExtensionIn(name, {u".jpg", u".jpeg"});
}
bool IsBmp(QStringView name) {
    return ExtensionIn(name, {u".bmp"});
}
bool IsPng(QStringView name) {
    return ExtensionIn(name, {u".png"});
}
bool IsGif(QStringView name) {
    return ExtensionIn(name, {u".gif"});
}
bool IsPsd(QStringView name) {
    return ExtensionIn(name, {u".psd"});
}
bool IsTiff(QStringView name) {
    return ExtensionIn(name, {u".tif", u".tiff"});
}
bool IsIco(QStringView name) {
    return ExtensionIn(name, {u".ico"});
}

bool IsSupportedImage(QStringView name) {
    return ExtensionIn(
        name, {u".jpg", u".jpeg", u".bmp", u".png", u".gif", u".psd", u".tif", u".tiff", u".ico"});
}

}  // namespace quvel::imaging
