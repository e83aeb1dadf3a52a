#pragma once
// Code page 1251, the encoding of the settings file. Qt 6 has no codec for it, so we carry
// the exact table of the upper half ourselves.
#include <QByteArray>
#include <QString>

// Characters outside the code page become '?', one per character (a surrogate pair is one character).
QByteArray EncodeCp1251(const QString &text);
QString DecodeCp1251(const QByteArray &bytes);
