/*
 * A dialog that asks for the payroll fund's year and its increase percentage and, on confirmation,
 * writes both into the session object. The year box is a QSpinBox subclass that accepts any whole
 * number while typing and clamps it into the allowed range. ParsePercent reads the percentage both
 * from the remembered setting and from the field when the user confirms. An event filter on both
 * fields turns Enter into a move to the next field.
 */
#include "personnel/FormFondPay.h"
#include "session/DMVirmena.h"
#include "ui/InterfaceFonts.h"
#include "reports/fund/FondBuilder.h"
#include "ui/MessageBoxes.h"
#include "ui/Placement.h"
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {
const char *const kSection = "FormFondPay";
const char *const kPercentKey = "Percent";

// A year box that takes any whole number typed and pulls one outside its bounds to the nearer
// bound, instead of refusing the keystroke or falling back to the minimum.
class YearBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    // Text the base box refuses, such as a year above the maximum, is passed as Intermediate when
    // it is a whole number of at most nine characters, so fixup can clamp it later; anything else
    // stays Invalid.
    QValidator::State validate(QString &input, int &pos) const override
    {
        const QValidator::State state = QSpinBox::validate(input, pos);
        if (state != QValidator::Invalid) return state;
        bool ok = false;
        input.trimmed().toLongLong(&ok);
        return ok && input.trimmed().size() <= 9 ? QValidator::Intermediate : QValidator::Invalid;
    }
    void fixup(QString &input) const override
    {
        bool ok = false;
        const qlonglong v = input.trimmed().toLongLong(&ok);
        // A number below FondYearMin becomes FondYearMin and one above FondYearMax becomes
        // FondYearMax; text that is not a number is left unchanged.
        if (ok) input = QString::number(std::clamp<qlonglong>(v, minimum(), maximum()));
    }
};
}

FormFondPay::FormFondPay(DMVirmena &dm, QWidget *parent) : DialogFrame(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FormFondPay"));
    setWindowTitle(QStringLiteral("Фонд оплаты труда"));

    E_Year = new YearBox(this);
    E_Year->setObjectName(QStringLiteral("E_Year"));
    E_Year->setRange(FondYearMin, FondYearMax);
    // a year typed outside the bounds is pulled to the nearer one
    E_Year->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    E_Year->setValue(DefaultYear());
    E_Year->installEventFilter(this);

    E_Percent = new QLineEdit(this);
    E_Percent->setObjectName(QStringLiteral("E_Percent"));
    E_Percent->setAlignment(Qt::AlignRight);
    E_Percent->installEventFilter(this);
    // 10 is kept when the stored text is not a number, since ParsePercent then leaves percent
    // untouched.
    double percent = 10;
    ParsePercent(dm.Settings().ReadString(QString::fromLatin1(kSection), QString::fromLatin1(kPercentKey),
                                          QStringLiteral("10")), &percent);
    // Fifteen significant digits show a stored 7.5 as "7.5", without trailing zeros.
    E_Percent->setText(QString::number(percent, 'g', 15));

    NOk = new QPushButton(QStringLiteral("Выполнить"), this);
    NOk->setObjectName(QStringLiteral("NOk"));
    NOk->setDefault(true);
    NCancel = new QPushButton(QStringLiteral("Отменить"), this);
    NCancel->setObjectName(QStringLiteral("NCancel"));
    NCancel->setAutoDefault(false);
    connect(NOk, &QPushButton::clicked, this, [this] { NOkClick(); });
    connect(NCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("На :"), this), 0, 0, Qt::AlignRight);
    grid->addWidget(E_Year, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("год"), this), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("С учетом увеличения фонда на :"), this), 1, 0, Qt::AlignRight);
    grid->addWidget(E_Percent, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("%"), this), 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(NOk);
    buttons->addWidget(NCancel);
    auto *main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addSpacing(6);
    main->addLayout(buttons);
    main->setSizeConstraint(QLayout::SetFixedSize);
    new PlacementStorage(this, dm.SettingsFileName, PlacementStorage::Position | PlacementStorage::State);
}

int FormFondPay::DefaultYear()
{
    // A current year Y gives Y + 1, pulled to the nearer bound when it falls outside
    // FondYearMin..FondYearMax.
    return std::clamp(QDate::currentDate().year() + 1, FondYearMin, FondYearMax);
}

bool FormFondPay::ParsePercent(const QString &text, double *percent)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return false;
    *percent = v;
    return true;
}

bool FormFondPay::eventFilter(QObject *watched, QEvent *event)
{
    // Enter moves on to the next field, as in the program's other small forms.
    if ((watched == E_Year || watched == E_Percent) && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // The typed year is interpreted, and clamped through fixup, before focus leaves.
            // Returning true keeps Enter from reaching the dialog, where it would press the
            // default button NOk.
            if (watched == E_Year) E_Year->interpretText();
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FormFondPay::NOkClick()
{
    // Takes text still being typed in the year box, so value() reflects it.
    E_Year->interpretText();
    double percent = 0;
    if (!ParsePercent(E_Percent->text(), &percent)) {
        ShowMessage(this, QStringLiteral("Процент увеличения фонда должен быть числом"));
        E_Percent->setFocus();
        E_Percent->selectAll();
        return;
    }
    // The session gets both values before the settings write, so a failed write does not stop the
    // run.
    m_dm.FundYear = E_Year->value();
    m_dm.FundIncreasePercent = percent;
    try {
        m_dm.Settings().WriteString(QString::fromLatin1(kSection), QString::fromLatin1(kPercentKey),
                                    QString::number(percent, 'g', 15));
    } catch (const std::runtime_error &) {
        // a settings file that cannot be written only loses the remembered percentage
    }
    accept();
}

