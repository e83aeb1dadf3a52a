#pragma once
// The tarification card of one post assignment on a report date: how the monthly pay is made
// up. One row in the list row layout, the heading record and the assignment's allowances.
#include "db/MemTable.h"
#include <QDate>
#include <QString>
#include <cstdint>
#include <memory>

class Transaction;

struct TarifCardParams {
    int organisationKey = 0;
    QString organisationName;  // read from the organisation row when empty
    QDate date;
    int64_t empsId = 0;
};

struct TarifCardData {
    std::shared_ptr<MemTable> corporate;   // DSetCorporate: DATE_BEGIN, DEP_DEF
    std::shared_ptr<MemTable> card;        // the card row (DSetEmpsTarifList layout), one row
    // DSetCompStimCard: all allowances of the assignment, compensating first, with STIM_FLAG and
    // STIM_AMOUNT = STIM_SUM + STIM_PERCENT x E_ITOG1 / 100 as the card shows it.
    std::shared_ptr<MemTable> allowances;
    std::shared_ptr<MemTable> commission;  // DSetCommission: the signatures, as on the list
};

// Throws std::invalid_argument when the organisation has no such assignment, DbError on
// database errors. The pay is computed through the live source: one assignment needs no batch.
TarifCardData BuildTarifCard(Transaction &tr, const TarifCardParams &params);
