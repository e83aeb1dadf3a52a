#pragma once
// A password typed on the terminal of a console program, without echo.
#include <QString>
#include <optional>

// Standard input is a terminal (a person can type), not a file or a pipe.
bool StandardInputIsTerminal();

// Shows `prompt` on standard error, reads one line from the terminal with echo off and puts the
// echo back. Empty when standard input is no terminal or was closed before a line came.
std::optional<QString> ReadPasswordWithoutEcho(const QString &prompt);
