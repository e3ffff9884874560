#pragma once
// What a reader of the window sees, and which of it is left in French.
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

namespace hestal {
class Dictionary;
}

namespace hestal::test {

// One text on screen and the widget that shows it.
struct ShownText {
    QString text;
    QString where;
};

// The texts of every visible widget of the visible top-level windows: window titles, labels,
// button texts, placeholders, tooltips, tab texts, table headers and cells, combo items and
// group titles. Rich text is read as the plain text it shows.
QList<ShownText> shownTexts();

// A string literal of the interface sources and where it stands ("Sidebar.cpp:78").
struct SourceLiteral {
    QString text;
    QString where;
};

// The string literals of the .cpp and .h files under `dir`: comments skipped, escapes decoded,
// literals that follow each other joined as the compiler joins them.
QList<SourceLiteral> sourceLiterals(const QString &dir);

// Finds what is left in French on a screen shown in another language. A shown text leaks when
// a piece of it (cut at line breaks, " — " and " : ", trimmed of digits and punctuation):
// - equals, as written or in capitals, the French text of a dictionary key whose text in this
//   language differs, or
// - holds a fixed text of the interface sources (word for word, %1-style arguments free),
// unless it reads as a text of this language's table, or the fixed text is one of `neutral`
// (names and figures that are the same in every language).
class FrenchLeakFinder {
public:
    FrenchLeakFinder(const Dictionary &dictionary, const QString &language,
                     const QList<SourceLiteral> &literals, const QStringList &neutral);

    // One line per leaking text: what it reads, where, and why.
    QStringList leaks(const QList<ShownText> &shown) const;

    // The pieces a text is compared by.
    static QStringList pieces(const QString &text);

private:
    struct Literal {
        QString text;
        QString where;
        QRegularExpression pattern;
    };
    QSet<QString> m_ownTexts; // pieces of this language's texts, as written and upper-cased, case-folded
    QHash<QString, QString> m_frenchOnly; // case-folded piece → key
    QList<Literal> m_literals;
};

} // namespace hestal::test
