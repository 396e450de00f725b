/*
 * Builds the window caption: the product name is appended, then each placeholder is replaced in
 * turn by the current picture's values, so a file name holding "<zoom>" is itself replaced by a
 * later step.
 */
#include "view/TitleFormat.h"

#include <QFile>

namespace quvel::view {

QString CurrentDirName(const QString& folder) {
    QString path = folder;
    if (path.endsWith(u'/')) path.chop(1);
    // One trailing "/" is dropped first, so "/pics/trip/" gives "trip"; without any "/",
    // lastIndexOf gives -1 and the whole string stays.
    return path.mid(path.lastIndexOf(u'/') + 1).left(260);
}

QString FormatTitle(const QString& format, const TitleValues& v) {
    QString t = format + u" - "_qs + QString::fromUtf16(kProductName);
    t.replace(u"<path>"_qs, v.Folder);
    t.replace(u"<name>"_qs, v.FileName);
    t.replace(u"<curdir>"_qs, CurrentDirName(v.Folder));
    t.replace(u"<zoom>"_qs, QString::number(v.ZoomPercent));
    t.replace(u"<idx>"_qs, QString::number(v.Index + 1));
    t.replace(u"<count>"_qs, QString::number(v.Count));
    t.replace(u"<size>"_qs, QString::number(v.FileBytes / 1024));
    t.replace(u"<height>"_qs, QString::number(v.Height));
    t.replace(u"<width>"_qs, QString::number(v.Width));
    return t;
}

std::int64_t FileSizeForTitle(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    return file.size();
}

}  // namespace quvel::view
