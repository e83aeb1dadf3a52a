/*
 * A small window with a warning text and two buttons. Выполнить runs LoadStimulate::Convert on the
 * session's DBVirmena under a wait cursor. If the call returns, one of the two LoadStimulate texts
 * is shown, chosen by whether the result says the data was already loaded. If it throws a
 * std::exception, the refusal message is shown instead and no result text appears.
 */
#include "bulk/FormLoadStimulate.h"
#include "session/DMVirmena.h"
#include "bulk/BulkWidgets.h"
#include "bulk/core/LoadStimulate.h"
#include "ui/MessageBoxes.h"
#include "ui/WaitCursor.h"
#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

FormLoadStimulate::FormLoadStimulate(DMVirmena &dm, QWidget *parent)
    : WindowFrame(dm, QStringLiteral("FormLoadStimulate"), QStringLiteral("Загрузка надбавок"), parent)
{
    setMinimumSize(350, 150);
    resize(420, 170);

    auto *heading = new QLabel(QStringLiteral("ВНИМАНИЕ!!!"), this);
    heading->setObjectName(QStringLiteral("L_Heading"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold; font-size: 14pt;"));
    auto *notice = new QLabel(QStringLiteral("Загрузка и Конвертация доплат выполняется\nОДИН раз после установки версии 4.15.1"), this);
    notice->setObjectName(QStringLiteral("L_Notice"));
    notice->setAlignment(Qt::AlignCenter);

    NExecute = new QPushButton(QStringLiteral("Выполнить"), this);
    NExecute->setObjectName(QStringLiteral("NExecute"));
    NClose = new QPushButton(QStringLiteral("Закрыть"), this);
    NClose->setObjectName(QStringLiteral("NClose"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(NExecute);
    buttons->addWidget(NClose);
    buttons->addStretch();

    auto *main = new QVBoxLayout(this);
    main->addWidget(heading);
    main->addWidget(notice);
    main->addStretch();
    main->addLayout(buttons);

    connect(NExecute, &QPushButton::clicked, this, [this] { NExecuteClick(); });
    connect(NClose, &QPushButton::clicked, this, [this] { close(); });
}

void FormLoadStimulate::NExecuteClick()
{
    // The wait cursor is restored on both paths before a message box opens, so the box is not
    // shown under the busy cursor.
    WaitCursor wait;
    // The result is declared outside the try so that its alreadyLoaded flag can still be read
    // after a successful conversion.
    LoadStimulate::Result r;
    try {
        r = LoadStimulate::Convert(Dm().DBVirmena);
    } catch (const std::exception &e) {
        wait.Restore();
        ShowErrorMessage(this, RefusedCommandText(e));
        return;
    }
    wait.Restore();
    // LoadStimulate's two texts are byte strings read as UTF-8.
    ShowMessage(this, QString::fromUtf8(r.alreadyLoaded ? LoadStimulate::AlreadyLoaded : LoadStimulate::Done));
}

