#include "imaging/ImageUtils.h"

namespace quvel::imaging {

bool IsPathDelimiter(QChar c) {
#ifdef Q_OS_WIN
    return c == u'\\' || c == u'/' || c == u':';
#else
    return c == u'/';
#endif
}

QString LowerExtension(QStringView name) {
    for (qsizetype i = name.size() - 1; i >= 0; --i) {
        const QChar c = name[i];
        if (c == u'.') return name.mid(i).toString().toLower();
        if (IsPathDelimiter(c)) break;
    }
    return {};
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

bool ExtensionIn(QStringView name, std::initializer_list<QStringView> extensions) {
    const QString ext = LowerExtension(name);
    for (QStringView e : extensions) {
        if (ext == e) return true;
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
