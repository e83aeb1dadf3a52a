#pragma once
// Every conversion of numbers to and from text in the program expects "." as the decimal
// separator, both in Qt (QLocale default) and in the C library (printf and strtod).

// Sets "." for the whole process: the default QLocale becomes C and LC_NUMERIC becomes "C".
void SetProcessDecimalPoint();
// True when both Qt's default locale and the C library use ".".
bool IsDecimalPointDot();
