/*
 * Collects every text the visible windows show and every string literal of the interface sources,
 * then reports shown texts that are still in French. shownTexts walks the visible top-level
 * widgets and their visible children, reads each kind of widget's texts, converts rich text to
 * plain text and drops empty ones. sourceLiterals scans the source files character by character,
 * skipping comments and character literals and joining adjacent literals. FrenchLeakFinder is
 * built once from the dictionary, the literals and the neutral list, and leaks then checks each
 * shown text against that prebuilt data. Both sides are cut into comparable pieces by the same
 * pieces function.
 */
#include "ShownTexts.h"

#include "core/i18n/Dictionary.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTableView>
#include <QTextDocumentFragment>
#include <algorithm>

namespace hestal::test {

namespace {

QString plain(const QString &text)
{
    QString t = Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    // Rendered rich text can hold line and paragraph separators; turning them into '\n' lets
    // kSeparators split at them.
    t.replace(QChar(0x2028), QLatin1Char('\n')).replace(QChar(0x2029), QLatin1Char('\n'));
    // No-break and narrow no-break spaces become plain spaces so that " : " and " — " still match
    // as separators in French typography.
    t.replace(QChar(0x00a0), QLatin1Char(' ')).replace(QChar(0x202f), QLatin1Char(' '));
    return t;
}

QString describe(const QWidget *w)
{
    QString name = w->objectName();
    // Unnamed widgets are placed by their nearest named ancestor.
    for (const QWidget *p = w->parentWidget(); name.isEmpty() && p; p = p->parentWidget())
        if (!p->objectName().isEmpty())
            name = p->objectName() + QStringLiteral("/…");
    // Gives the class name, '#', then the name, e.g. "QLabel#title", or "QLabel#sidebar/…" for an
    // unnamed label under a widget named "sidebar"; with no named ancestor the name part is empty.
    return QLatin1String(w->metaObject()->className()) + QLatin1Char('#') + name;
}

void addModel(QList<ShownText> &out, const QAbstractItemView *view, const QString &where)
{
    const QAbstractItemModel *model = view->model();
    if (!model)
        return;
    const auto *table = qobject_cast<const QTableView *>(view);
    // Column headers are read for every view except a table whose horizontal header is hidden; row
    // headers are read only for tables that show their vertical header.
    const bool columns = !table || !table->horizontalHeader()->isHidden();
    const bool rows = table && !table->verticalHeader()->isHidden();
    for (int c = 0; columns && c < model->columnCount(); ++c)
        out.append({model->headerData(c, Qt::Horizontal).toString(), where + QStringLiteral(" header")});
    // Every cell gives its display text and its tooltip; empty values are appended here and
    // dropped later by shownTexts.
    for (int r = 0; r < model->rowCount(); ++r) {
        if (rows)
            out.append(
                {model->headerData(r, Qt::Vertical).toString(), where + QStringLiteral(" row header")});
        for (int c = 0; c < model->columnCount(); ++c) {
            const QModelIndex index = model->index(r, c);
            const QString cell = where + QStringLiteral(" cell %1,%2").arg(r).arg(c);
            out.append({model->data(index, Qt::DisplayRole).toString(), cell});
            out.append({model->data(index, Qt::ToolTipRole).toString(), cell + QStringLiteral(" tooltip")});
        }
    }
}

void addWidget(QList<ShownText> &out, QWidget *w)
{
    const QString where = describe(w);
    // Only windows contribute a title, but every widget contributes its tooltip, even an empty
    // one.
    if (w->isWindow())
        out.append({w->windowTitle(), where + QStringLiteral(" title")});
    out.append({w->toolTip(), where + QStringLiteral(" tooltip")});
    // Each widget is read as the first matching kind only; for a line edit only the placeholder is
    // taken, never the typed text.
    if (auto *label = qobject_cast<QLabel *>(w))
        out.append({label->text(), where});
    else if (auto *button = qobject_cast<QAbstractButton *>(w))
        out.append({button->text(), where});
    else if (auto *edit = qobject_cast<QLineEdit *>(w))
        out.append({edit->placeholderText(), where + QStringLiteral(" placeholder")});
    else if (auto *combo = qobject_cast<QComboBox *>(w))
        for (int i = 0; i < combo->count(); ++i)
            out.append({combo->itemText(i), where + QStringLiteral(" item %1").arg(i)});
    else if (auto *tabs = qobject_cast<QTabBar *>(w))
        for (int i = 0; i < tabs->count(); ++i) {
            out.append({tabs->tabText(i), where + QStringLiteral(" tab %1").arg(i)});
            out.append({tabs->tabToolTip(i), where + QStringLiteral(" tab %1 tooltip").arg(i)});
        }
    else if (auto *group = qobject_cast<QGroupBox *>(w))
        out.append({group->title(), where});
    else if (auto *view = qobject_cast<QAbstractItemView *>(w); view && !qobject_cast<QHeaderView *>(w))
        addModel(out, view, where); // headers are read with their table
}

// Letters only at both ends: "● En ligne" and "Synchroniser (3)" compare as "En ligne" and
// "Synchroniser".
QString trimToLetters(const QString &s)
{
    qsizetype from = 0;
    qsizetype to = s.size();
    // For "(3)" no letter is found, so from reaches to and the result is empty.
    while (from < to && !s.at(from).isLetter())
        ++from;
    while (to > from && !s.at(to - 1).isLetter())
        --to;
    return s.mid(from, to - from).simplified();
}

qsizetype letterCount(const QString &s)
{
    // pieces uses this count to drop pieces with fewer than two letters.
    return std::count_if(s.begin(), s.end(), [](QChar c) { return c.isLetter(); });
}

// Split points of a text: a line break, an em or en dash with a space on each side, or a colon
// with a space on each side.
const QRegularExpression kSeparators(QStringLiteral("\\n| [—–] | : "));
// Placeholders cut out of literals: %1 or %L1 with a single digit, and named arguments such as
// {name}.
const QRegularExpression kArguments(QStringLiteral("%L?\\d|\\{[a-z]+\\}"));

QString escapeChar(const QString &text, qsizetype &i)
{
    // text[i] is the character after the backslash; i ends on the last character used.
    const QChar c = text.at(i);
    auto hex = [&](int digits) {
        const QString h = text.mid(i + 1, digits);
        i += digits;
        return char32_t(h.toUInt(nullptr, 16));
    };
    switch (c.unicode()) {
    case 'n':
        return QStringLiteral("\n");
    case 't':
        return QStringLiteral("\t");
    case 'r':
        return QStringLiteral("\r");
    case '0':
        return QString(QChar(0));
    case 'u': {
        const char32_t code = hex(4);
        return QString::fromUcs4(&code, 1);
    }
    case 'U': {
        const char32_t code = hex(8);
        return QString::fromUcs4(&code, 1);
    }
    case 'x': {
        qsizetype n = 0;
        // \x takes at most two hex digits, stopping at the first non-hex character or at the end
        // of the text.
        while (n < 2 && i + 1 + n < text.size() && isxdigit(text.at(i + 1 + n).toLatin1()))
            ++n;
        const char32_t code = hex(int(n));
        return QString::fromUcs4(&code, 1);
    }
    default:
        return QString(c);
    }
}

} // namespace

QList<ShownText> shownTexts()
{
    QList<ShownText> out;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        addWidget(out, top);
        // findChildren returns descendants at every depth, and isVisible is false under a hidden
        // ancestor, so the contents of hidden panes are skipped.
        for (QWidget *w : top->findChildren<QWidget *>())
            if (w->isVisible())
                addWidget(out, w);
    }
    QList<ShownText> shown;
    for (ShownText &t : out) {
        // Texts are stored in plain, trimmed form; anything left empty, such as an unset tooltip,
        // is dropped here.
        t.text = plain(t.text).trimmed();
        if (!t.text.isEmpty())
            shown.append(t);
    }
    return shown;
}

QList<SourceLiteral> sourceLiterals(const QString &dir)
{
    QList<SourceLiteral> literals;
    QDirIterator it(dir, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString src = QString::fromUtf8(file.readAll());
        const QString name = QFileInfo(path).fileName();
        int line = 1;
        bool joinable = false; // only white space since the end of the last literal
        for (qsizetype i = 0; i < src.size(); ++i) {
            const QChar c = src.at(i);
            if (c == QLatin1Char('\n'))
                ++line;
            // A line comment is skipped up to its newline; stepping back one lets the loop's ++i
            // land on that newline, so the line count still sees it.
            if (c == QLatin1Char('/') && i + 1 < src.size() && src.at(i + 1) == QLatin1Char('/')) {
                while (i < src.size() && src.at(i) != QLatin1Char('\n'))
                    ++i;
                --i;
                continue;
            }
            if (c == QLatin1Char('/') && i + 1 < src.size() && src.at(i + 1) == QLatin1Char('*')) {
                // The newlines of a block comment are counted in one go; i is set on the closing
                // '/' and the loop steps past it.
                const qsizetype end = src.indexOf(QStringLiteral("*/"), i + 2);
                line += int(src.mid(i, end - i).count(QLatin1Char('\n')));
                i = end + 1;
                continue;
            }
            if (c == QLatin1Char('\'')) {
                // A character literal: '"' must not open a string.
                ++i;
                while (i < src.size() && src.at(i) != QLatin1Char('\'')) {
                    if (src.at(i) == QLatin1Char('\\'))
                        ++i;
                    ++i;
                }
                // A character literal between two strings stops them from being joined.
                joinable = false;
                continue;
            }
            if (c != QLatin1Char('"')) {
                // Any other non-space character between literals breaks the join, so "a" "b"
                // becomes one literal while "a", "b" stays two.
                if (!c.isSpace())
                    joinable = false;
                continue;
            }
            QString text;
            const int startLine = line;
            // A raw literal is taken verbatim: for R"x(a)x" the closing sequence is )x" and the
            // text is a; line breaks inside it are added to the line count.
            if (i > 0 && src.at(i - 1) == QLatin1Char('R')) {
                const qsizetype open = src.indexOf(QLatin1Char('('), i);
                const QString close = QLatin1Char(')') + src.mid(i + 1, open - i - 1) + QLatin1Char('"');
                const qsizetype end = src.indexOf(close, open);
                text = src.mid(open + 1, end - open - 1);
                line += int(text.count(QLatin1Char('\n')));
                i = end + close.size() - 1;
            } else {
                // In an ordinary literal each escape is decoded by escapeChar, which consumes its
                // operand, so an escaped quote never ends the loop; the loop stops on the closing
                // quote and the outer ++i steps past it.
                for (++i; i < src.size() && src.at(i) != QLatin1Char('"'); ++i) {
                    if (src.at(i) == QLatin1Char('\\')) {
                        ++i;
                        text += escapeChar(src, i);
                    } else {
                        text += src.at(i);
                    }
                }
            }
            // A joined literal keeps the line of its first part.
            if (joinable && !literals.isEmpty())
                literals.last().text += text;
            else
                literals.append({text, name + QLatin1Char(':') + QString::number(startLine)});
            joinable = true;
        }
    }
    return literals;
}

// Example: "Synchroniser (3) — En ligne" splits at " — " into "Synchroniser (3)" and "En ligne",
// which trim to "Synchroniser" and "En ligne"; a piece with fewer than two letters, such as a lone
// "h", is dropped.
QStringList FrenchLeakFinder::pieces(const QString &text)
{
    QStringList out;
    for (const QString &part : plain(text).split(kSeparators)) {
        const QString piece = trimToLetters(part);
        if (letterCount(piece) >= 2)
            out.append(piece);
    }
    return out;
}

FrenchLeakFinder::FrenchLeakFinder(const Dictionary &dictionary, const QString &language,
                                   const QList<SourceLiteral> &literals, const QStringList &neutral)
{
    const TranslationTable &french = dictionary.table(QStringLiteral("fr"));
    const TranslationTable &own = dictionary.table(language);
    // A text, a list, or the plural forms of a counted text.
    auto texts = [](const QJsonValue &v) {
        if (v.isObject()) {
            QStringList forms;
            // For a plural object the text of every form is kept, whatever the form is called.
            for (const QJsonValue &form : v.toObject())
                forms << form.toString();
            return forms;
        }
        return v.isArray() ? v.toVariant().toStringList() : QStringList{v.toString()};
    };
    for (const QString &key : own.keys())
        for (const QString &text : texts(own.value(key)))
            for (const QString &piece : pieces(text)) {
                // Each piece of this language is stored as written and in capitals, so labels
                // styled in upper case also match.
                m_ownTexts.insert(piece);
                m_ownTexts.insert(piece.toUpper());
            }
    for (const QString &key : french.keys()) {
        // Keys whose French text equals this language's text are skipped, since showing that text
        // is no leak.
        if (french.value(key) == own.value(key))
            continue;
        for (const QString &text : texts(french.value(key)))
            for (const QString &piece : pieces(text))
                for (const QString &form : {piece, piece.toUpper()})
                    if (!m_ownTexts.contains(form))
                        m_frenchOnly.insert(form, key);
    }

    QSet<QString> neutralPieces;
    for (const QString &n : neutral)
        for (const QString &piece : pieces(n))
            neutralPieces.insert(piece);
    // Each readable literal becomes one regular expression of its pieces in order; literals whose
    // pieces are all own texts, or all neutral, are dropped.
    for (const SourceLiteral &literal : literals) {
        const QString text = plain(literal.text);
        // Object names, property and icon names, keys: one lower-case ASCII word. Texts for
        // people have a space, a capital or a letter beyond ASCII.
        const bool readable =
            std::any_of(text.begin(), text.end(),
                        [](QChar c) { return c.isSpace() || (c.isLetter() && c.unicode() > 127); }) ||
            (!text.isEmpty() && text.at(0).isUpper());
        // e.g. "sidebar" is skipped, while "Sidebar" or "en ligne" is kept.
        if (!readable)
            continue;
        // Splitting at arguments gives each fixed stretch its own pieces: "%1 modification%2"
        // yields "", " modification" and "".
        const QStringList segments = text.split(kArguments);
        QString pattern;
        QStringList all;
        for (qsizetype s = 0; s < segments.size(); ++s) {
            const QStringList ps = pieces(segments.at(s));
            if (ps.isEmpty())
                continue;
            const QString &segment = segments.at(s);
            // A piece that runs into an argument ("modification%2") has no word end on that side.
            const bool openStart = s == 0 || !segment.at(0).isLetterOrNumber();
            // In that example the segment starts with a space, so the piece gets a word-start
            // check, but it ends in a letter right before %2, so it gets no word-end check and
            // also matches "modifications".
            const bool openEnd = s == segments.size() - 1 || !segment.back().isLetterOrNumber();
            for (qsizetype p = 0; p < ps.size(); ++p) {
                // Lazy gaps let other text, such as a filled-in argument, sit between pieces while
                // keeping their order.
                if (!pattern.isEmpty())
                    pattern += QStringLiteral("[\\s\\S]*?");
                if (p > 0 || openStart)
                    pattern += QStringLiteral("(?<![\\p{L}\\p{N}])");
                pattern += QRegularExpression::escape(ps.at(p));
                if (p < ps.size() - 1 || openEnd)
                    pattern += QStringLiteral("(?![\\p{L}\\p{N}])");
                all.append(ps.at(p));
            }
        }
        if (all.isEmpty())
            continue;
        // A literal is skipped when every piece is a text of this language, or when every piece is
        // neutral.
        const bool isOwn =
            std::all_of(all.begin(), all.end(), [this](const QString &p) { return m_ownTexts.contains(p); });
        const bool isNeutral =
            std::all_of(all.begin(), all.end(), [&](const QString &p) { return neutralPieces.contains(p); });
        if (isOwn || isNeutral)
            continue;
        m_literals.append({literal.text, literal.where, QRegularExpression(pattern)});
    }
}

// Each shown text is checked in two ways: its pieces against the French-only table, skipping
// pieces of this language, and its whole plain text against every literal pattern.
QStringList FrenchLeakFinder::leaks(const QList<ShownText> &shown) const
{
    QStringList found;
    for (const ShownText &t : shown) {
        const QString text = plain(t.text);
        for (const QString &piece : pieces(text)) {
            if (m_ownTexts.contains(piece))
                continue;
            if (const auto key = m_frenchOnly.constFind(piece); key != m_frenchOnly.constEnd())
                found.append(QStringLiteral("\"%1\" (%2): French text of %3").arg(t.text, t.where, *key));
        }
        for (const Literal &l : m_literals)
            if (l.pattern.match(text).hasMatch())
                found.append(QStringLiteral("\"%1\" (%2): fixed text \"%3\" of %4")
                                 .arg(t.text, t.where, l.text, l.where));
    }
    // One text can report the same message through several pieces, so repeats are removed while
    // keeping the order in which they were first found.
    found.removeDuplicates();
    return found;
}

} // namespace hestal::test
