/*
 * Lets the user choose fonts for the table, entry and button groups, each shown on a sample button
 * beside a "По умолчанию" box. Samples start from the session's settings file, and fall back to
 * the font each button was created with. Choosing a font through AskFont clears the group's box,
 * and checking the box puts the designed font back. Saving first writes all three groups to the
 * settings file, then copies them into the session's held fonts, and only after that closes the
 * window.
 */
#include "app/FormSetupFont.h"
#include "ui/InterfaceFonts.h"
#include "session/DMVirmena.h"
#include "ui/ErrorHandler.h"
#include "ui/HelpContext.h"
#include "ui/Placement.h"
#include <QCheckBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

FormSetupFont::FormSetupFont(DMVirmena &dm, QWidget *parent)
    : WindowFrame(dm, QStringLiteral("FormSetupFont"), QStringLiteral("Настройка шрифтов"), parent), m_dm(dm)
{
    SetHelpContext(this, 1023);
    // The default AskFont shows the standard font dialog and replaces the font only on OK; its
    // result says whether the user confirmed.
    AskFont = [](QFont &font, QWidget *parent) {
        bool ok = false;
        QFont chosen = QFontDialog::getFont(&ok, font, parent, QStringLiteral("Шрифт"));
        if (ok) font = chosen;
        return ok;
    };

    const QString captions[] = {QStringLiteral("Выбор шрифта для списка"), QStringLiteral("Выбор шрифта для поля ввода"),
                                QStringLiteral("Выбор шрифта для кнопки")};
    const char *names[] = {"BFontTable", "BFontEntry", "BFontButton"};
    const char *boxNames[] = {"CB_Table", "CB_Entry", "CB_Button"};
    auto *grid = new QGridLayout;
    const SettingsFile ini = dm.Settings();
    for (FontGroup g : {FontGroup::Table, FontGroup::Entry, FontGroup::Button}) {
        // int(g) serves as the grid row and as the index into the three name arrays and the member
        // arrays, so the groups must be 0 to 2 in the arrays' order.
        const int i = int(g);
        auto *sample = new QPushButton(captions[i], this);
        sample->setObjectName(QString::fromLatin1(names[i]));
        sample->setToolTip(QStringLiteral("Нажмите кнопку для выбора шрифта"));
        sample->setProperty("fontGroup", QStringLiteral("none"));  // each sample shows its own group
        sample->setMinimumHeight(44);
        auto *box = new QCheckBox(QStringLiteral("По умолчанию"), this);
        box->setObjectName(QString::fromLatin1(boxNames[i]));
        m_samples[i] = sample;
        m_defaults[i] = box;
        // This is taken before the stored font is applied, so it is the button's font as created:
        // the fallback for each read below and what the default box restores.
        m_designed[i] = sample->font();

        // the sample in the stored font (the designed one where nothing is stored)
        const QString section = FontSection(g);
        FontGroupSetting s;
        s.face = ini.ReadString(section, FontKey("Name", g), m_designed[i].family());
        s.size = ini.ReadInteger(section, FontKey("Size", g), m_designed[i].pointSize());
        s.style = ini.ReadInteger(section, FontKey("Style", g), FontStyleBits(m_designed[i]));
        sample->setFont(FontOf(s, m_designed[i]));
        // A missing key counts as checked, so a fresh settings file starts with every group on its
        // default.
        box->setChecked(ini.ReadBool(section, FontKey("CB", g), true));

        grid->addWidget(sample, i, 0);
        grid->addWidget(box, i, 1);
        connect(sample, &QPushButton::clicked, this, [this, g] {
            QFont f = Sample(g)->font();
            // With an empty AskFont a click does nothing; a cancelled dialog leaves the sample and
            // the box unchanged.
            if (AskFont && AskFont(f, this)) ChooseFont(g, f);
        });
        connect(box, &QCheckBox::toggled, this, [this, g](bool checked) {
            // Unchecking does nothing: the sample keeps the font it shows.
            if (checked) Sample(g)->setFont(DesignedFont(g));
        });
    }
    grid->setColumnStretch(0, 1);

    NSave = new QPushButton(QStringLiteral("Сохранить настройки"), this);
    NSave->setObjectName(QStringLiteral("NSave"));
    NSave->setToolTip(QStringLiteral("(Ctrl+Enter) Выйти с сохранением данных"));
    NCancel = new QPushButton(QStringLiteral("Отменить"), this);
    NCancel->setObjectName(QStringLiteral("NCancel"));
    connect(NSave, &QPushButton::clicked, this, [this] { SaveClick(); });
    connect(NCancel, &QPushButton::clicked, this, &QWidget::close);
    for (auto key : {Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter})
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this, [this] { SaveClick(); });
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(NSave);
    buttons->addWidget(NCancel);
    auto *main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addStretch();
    main->addLayout(buttons);
    resize(460, 230);
    Placement()->RestoreGeometry();  // over the designed size set just now
}

void FormSetupFont::showEvent(QShowEvent *event)
{
    WindowFrame::showEvent(event);  // the fonts
}

void FormSetupFont::ChooseFont(FontGroup g, const QFont &font)
{
    Sample(g)->setFont(font);
    // Signals from the box are blocked while it is cleared, so no toggled handler runs for this
    // change.
    QSignalBlocker block(DefaultBox(g));
    DefaultBox(g)->setChecked(false);
}

InterfaceFonts FormSetupFont::Choice() const
{
    InterfaceFonts fonts;
    for (FontGroup g : {FontGroup::Table, FontGroup::Entry, FontGroup::Button})
        fonts.Group(g) = SettingOf(Sample(g)->font(), DefaultBox(g)->isChecked());
    return fonts;
}

void FormSetupFont::SaveClick()
{
    const InterfaceFonts chosen = Choice();
    // When writing fails, RunAction's false return leaves the window open and the session's held
    // fonts untouched.
    if (!RunAction(this, [&] {
            SettingsFile ini = m_dm.Settings();
            SaveInterfaceFonts(ini, chosen);
        }))
        return;
    for (FontGroup g : {FontGroup::Table, FontGroup::Entry, FontGroup::Button}) {
        FontGroupSetting &held = m_dm.Fonts.Group(g);
        const FontGroupSetting &c = chosen.Group(g);
        // A group set to default keeps its previous face, size and style, and only the flag
        // changes; for example, a held Arial 10 for Entry stays Arial 10 with useDefault set.
        if (!c.useDefault) held = c;
        held.useDefault = c.useDefault;
    }
    close();
}
