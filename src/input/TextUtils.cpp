#include "input/TextUtils.h"

namespace quvel::input {

namespace {

bool IsBlank(QChar c) {
    return c.unicode() <= 32;
}

// Start and end (exclusive) of text[begin, end) without its blanks at both ends.
std::pair<qsizetype, qsizetype> TrimRange(const QString& text, qsizetype begin, qsizetype end) {
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return {begin, end};
}

}  // namespace

QString TrimBlanks(const QString& text) {
    const auto [begin, end] = TrimRange(text, 0, text.size());
    return text.mid(begin, end - begin);
}

void SplitText(const QString& text, QList<TTextPiece>& list, const QString& separator) {
    list.clear();
    const auto [begin, end] = TrimRange(text, 0, text.size());
    if (begin == end) return;
    auto add = [&](qsizetype from, qsizetype to) {
        const auto [b, e] = TrimRange(text, from, to);
        list.append({text.mid(b, e - b), from + 1});
    };
    qsizetype pos = begin;
    if (!separator.isEmpty()) {
        // Searching only inside the trimmed range keeps a separator made of blanks from matching
        // the blanks that were trimmed away.
        const QStringView inside = QStringView(text).first(end);
        for (qsizetype at = inside.indexOf(separator, pos); at >= 0;
             at = inside.indexOf(separator, pos)) {
            if (at > pos) add(pos, at);
            pos = at + separator.size();
        }
    }
    if (pos < end) add(pos, end);
}

}  // namespace quvel::input
