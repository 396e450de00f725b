#pragma once

#include <QString>
#include <QStringView>

namespace quvel::imaging {

// Extension tests. The name is lower-cased first; the extension is the text from the last "."
// to the end when no path delimiter follows that dot; the comparison is exact. Only the name
// decides: a file's content never changes whether it is listed or which decoder reads it.
bool IsJpeg(QStringView name);
bool IsBmp(QStringView name);
bool IsPng(QStringView name);
bool IsGif(QStringView name);
bool IsPsd(QStringView name);
bool IsTiff(QStringView name);
bool IsIco(QStringView name);
bool IsSupportedImage(QStringView name);

// Paths. A folder path always ends with the delimiter; these helpers are the only code that
// knows what a delimiter is.
bool IsPathDelimiter(QChar c);
// The path with a trailing delimiter; an empty path stays empty.
QString WithTrailingDelimiter(const QString& path);

struct TPathParts {
    QString folder;  // up to and including the last delimiter; empty when there is none
    QString name;    // the rest
};
TPathParts SplitPath(const QString& path);

}  // namespace quvel::imaging
