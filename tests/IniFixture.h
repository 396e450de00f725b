#pragma once

// Writes a settings file the way the viewer does: UTF-16LE after a byte-order mark.
#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QStringEncoder>

namespace quvel::fixtures {

inline void WriteUtf16Ini(const QString& path, const QString& text) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
        return;
    }
    f.write(QByteArray("\xFF\xFE") + QStringEncoder(QStringConverter::Utf16LE).encode(text));
}

}  // namespace quvel::fixtures
