#pragma once
// The eight small reference directories, each a SimpleDirectory with its own description.
#include "directories/SimpleDirectory.h"

// "Справочник профессиональных квалификационных групп"
class BrowsePKG : public SimpleDirectory {
public:
    explicit BrowsePKG(DMVirmena &dm);
    static SimpleDirectorySpec Description();
};

// "Справочник квалификационных уровней": keys in steps of 10
class BrowseQualificLevel : public SimpleDirectory {
public:
    explicit BrowseQualificLevel(DMVirmena &dm);
    static SimpleDirectorySpec Description();
};

// "Справочник квалификационных категорий": keys in steps of 10
class BrowseQualificCat : public SimpleDirectory {
public:
    explicit BrowseQualificCat(DMVirmena &dm);
    static SimpleDirectorySpec Description();
};

// "Разряды по ЕТКС"
class BrowseETKS : public SimpleDirectory {
public:
    explicit BrowseETKS(DMVirmena &dm);
    static SimpleDirectorySpec Description();
};

// "Справочник категорий": categories 1 to 3 are fixed
class BrowseCategory : public SimpleDirectory {
public:
    explicit BrowseCategory(DMVirmena &dm);
    static SimpleDirectorySpec Description();
};

// "Коэффициенты и доплаты к ЕТС по категориям"
class BrowseGradeCoeff : public SimpleDirectory {
public:
    explicit BrowseGradeCoeff(DMVirmena &dm);
    static SimpleDirectorySpec Description();
};

// "Тарификационная комиссия" of the working organisation
class BrowseCommission : public SimpleDirectory {
public:
    explicit BrowseCommission(DMVirmena &dm);
    static SimpleDirectorySpec Description();
};

// "Справочник выплат стимулирующего и компенсационного характера"
class BrowseStimulate : public SimpleDirectory {
public:
    explicit BrowseStimulate(DMVirmena &dm);
    static SimpleDirectorySpec Description();
};
