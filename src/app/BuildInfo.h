#pragma once
// The program's version and the maker's lines. The maker's texts, mail and web address are
// settings of the build (CMake cache variables VIRMENA_MAKER_*), so another distributor
// changes them without touching the code.
#include <QString>

struct MakerInfo {
    QString authors;     // "Авторские права ..."
    QString copyright;
    QString phone;
    QString mailAddress;
    QString mailName;    // display name of the support address
    QString webAddress;  // ends with "/"
};

QString ProgramVersion();       // "4.17.2"
QString ProgramVersionText();   // "Версия 4.17.2"
const MakerInfo &Maker();
