#include "app/cli/ConsoleInput.h"

#include <QTextStream>
#include <cstdio>
#include <iterator>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace hestal::cli {
namespace {

// Echo is off for the life of this object when standard input is an interactive terminal, and
// restored as it was afterwards.
class EchoOff {
public:
    EchoOff()
    {
#ifdef Q_OS_WIN
        m_input = GetStdHandle(STD_INPUT_HANDLE);
        // GetConsoleMode fails on a pipe or a file: nothing to hide there.
        if (m_input == INVALID_HANDLE_VALUE || m_input == nullptr || !GetConsoleMode(m_input, &m_saved))
            return;
        m_active = SetConsoleMode(m_input, m_saved & ~DWORD(ENABLE_ECHO_INPUT)) != 0;
#else
        if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &m_saved) != 0)
            return;
        termios quiet = m_saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        m_active = tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0;
#endif
    }
    ~EchoOff()
    {
        if (!m_active)
            return;
#ifdef Q_OS_WIN
        SetConsoleMode(m_input, m_saved);
#else
        tcsetattr(STDIN_FILENO, TCSANOW, &m_saved);
#endif
    }
    EchoOff(const EchoOff &) = delete;
    EchoOff &operator=(const EchoOff &) = delete;

    [[nodiscard]] bool active() const
    {
        return m_active;
    }

#ifdef Q_OS_WIN
    // The console hands out UTF-16; read through the C library, a password with "é" would arrive
    // in the console's code page instead.
    QString readLine() const
    {
        QString line;
        wchar_t buffer[256];
        DWORD count = 0;
        while (!line.endsWith(QLatin1Char('\n')) &&
               ReadConsoleW(m_input, buffer, DWORD(std::size(buffer)), &count, nullptr) && count > 0)
            line += QString::fromWCharArray(buffer, int(count));
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        return line;
    }
#endif

private:
#ifdef Q_OS_WIN
    HANDLE m_input = INVALID_HANDLE_VALUE;
    DWORD m_saved = 0;
#else
    termios m_saved{};
#endif
    bool m_active = false;
};

} // namespace

QString readHiddenLine(const char *prompt)
{
    const EchoOff quiet;
    if (!quiet.active()) {
        QTextStream in(stdin);
        return in.readLine();
    }
    std::fputs(prompt, stderr);
    std::fflush(stderr);
#ifdef Q_OS_WIN
    const QString line = quiet.readLine();
#else
    QTextStream in(stdin);
    const QString line = in.readLine();
#endif
    // The Enter key was not echoed either.
    std::fputs("\n", stderr);
    return line;
}

} // namespace hestal::cli
