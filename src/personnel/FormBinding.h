#pragma once
// Entry fields of a record form bound to the current row of a data set: each field shows the
// row's value and hands what the user typed to a setter when the user leaves it (or when the
// window takes it over before saving). A refused text is reported, the field keeps the focus
// and the row keeps its old value. The fields follow the row when it changes or another row
// becomes current, except a field the user is typing in.
#include "db/DataSet.h"
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QWidget;

class FormBinding : public QObject {
    Q_OBJECT

public:
    // The setter takes a column and the typed text and gives the refusal, if any.
    using Setter = std::function<std::optional<CheckFailure>(const QString &column, const QString &text)>;

    FormBinding(DataSet &set, Setter setter, QObject *parent = nullptr);
    ~FormBinding() override;

    // How a line shows its value: as typed back (a salary "20000.00", a share "0.5", a date
    // "01.02.2020").
    // A display-only line shows the value and never takes input.
    void BindLine(QLineEdit *edit, const QString &column, bool displayOnly = false);
    // A flag column: 1 when ticked, 0 when not.
    void BindCheck(QCheckBox *box, const QString &column);
    // A small integer column chosen by buttons whose ids are the values.
    void BindButtons(QButtonGroup *group, const QString &column);
    // A key column chosen from a look-up list (its key and text columns); the first entry of
    // the combo box is empty and clears the key.
    void BindLookup(QComboBox *combo, const QString &column, const DataSet &lookup, const QString &keyColumn,
                    const QString &textColumn);
    // Fills the look-up combo boxes again (after the look-up was read again).
    void ReloadLookups();

    // Shows the current row (all fields blank and disabled when there is none).
    void Refresh();
    // Takes over the text of a line the user changed and has not left yet.
    std::optional<CheckFailure> CommitPending();
    // Whether a line holds typed text not yet taken over.
    bool HasPendingText() const;
    // The field of a column, for moving the focus to it.
    QWidget *WidgetFor(const QString &column) const;
    // Called with every refusal of a typed text (the window shows the message).
    void SetOnRefused(std::function<void(const CheckFailure &)> f) { m_onRefused = std::move(f); }
    // Whether the fields accept input; a form without a row is always read-only.
    void SetEditable(bool editable);

    // The text a value is shown with in a line of this column type.
    static QString DisplayText(const MemColumn &column, const Value &value);

private:
    struct Line { QPointer<QLineEdit> edit; QString column; bool displayOnly = false; };
    struct Check { QPointer<QCheckBox> box; QString column; };
    struct Buttons { QPointer<QButtonGroup> group; QString column; };
    struct Lookup { QPointer<QComboBox> combo; QString column; const DataSet *lookup; QString key, text; };

    std::optional<CheckFailure> CommitLine(const Line &line);
    bool HasRow() const;
    void Apply(const QString &column, const QString &text);

    DataSet &m_set;
    Setter m_setter;
    std::vector<Line> m_lines;
    std::vector<Check> m_checks;
    std::vector<Buttons> m_buttons;
    std::vector<Lookup> m_lookups;
    std::function<void(const CheckFailure &)> m_onRefused;
    int m_listener = 0;
    bool m_refreshing = false;
    bool m_editable = true;
};
