#pragma once
#include <QString>

namespace hestal::cli {

// Reads one line from standard input. When it is an interactive terminal (a console on
// Windows), `prompt` is written to stderr first and the typed text is not echoed; piped input is
// read as it comes, without prompt.
[[nodiscard]] QString readHiddenLine(const char *prompt);

} // namespace hestal::cli
