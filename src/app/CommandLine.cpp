/*
 * Answers argument lookups from a saved list and executable path, and finds that path through
 * /proc/self/exe, falling back to argv0 made absolute.
 */
#include "app/CommandLine.h"

#include <QFileInfo>

namespace quvel::app {

QString CommandLineArg(const QStringList& arguments, const QString& executablePath, int index) {
    if (index == 0) return executablePath;
    if (index < 0 || index >= arguments.size()) return {};
    return arguments.at(index);
}

QString ExecutablePath(const char* argv0) {
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    if (self.exists()) return self.canonicalFilePath();
    return QFileInfo(QString::fromLocal8Bit(argv0)).absoluteFilePath();
}

}  // namespace quvel::app
