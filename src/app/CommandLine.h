#pragma once

#include <QString>
#include <QStringList>

namespace quvel::app {

// Argument `index` of the command line: 0 is the executable's absolute path, 1 and up the
// arguments as the shell passed them; past the end, an empty string.
QString CommandLineArg(const QStringList& arguments, const QString& executablePath, int index);

// The running executable's absolute path, known before any application object exists.
QString ExecutablePath(const char* argv0);

}  // namespace quvel::app
