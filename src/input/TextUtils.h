#pragma once

#include <QList>
#include <QString>

namespace quvel::input {

// One piece that SplitText found.
struct TTextPiece {
    QString Text;
    // 1-based position in the untrimmed text at which the piece starts.
    qsizetype Position = 0;
    friend bool operator==(const TTextPiece&, const TTextPiece&) = default;
};

// Empties list, then fills it with the pieces of text between occurrences of separator. The
// whole text and each piece are trimmed of characters with codes up to 32. A piece that is empty
// before trimming is skipped; one made only of blanks is added as an empty string; the rest after
// the last separator is added when it is not empty. An empty separator cuts nothing: the trimmed
// text is the one piece.
void SplitText(const QString& text, QList<TTextPiece>& list, const QString& separator);

// Text without its leading and trailing characters with codes up to 32.
QString TrimBlanks(const QString& text);

}  // namespace quvel::input
